// A Top 10 bulletin as the benchmarks draw it: a CP437 box with pipe
// codes, ANSI colours and bar graphs, titled, with blank rows below the ten
// places to give it the size wanted.
#pragma once

#include <string>
#include <string_view>

inline std::string BenchBulletin(std::string_view title, int blank_rows) {
  const std::string heading = "\xb0\xb1\xb2\xdb " + std::string(title) + " \xdb\xb2\xb1\xb0";
  const std::size_t left = (77 - heading.size()) / 2;
  std::string b = "\x1b[0;1;34m\xc9" + std::string(77, '\xcd') + "\xbb\r\n";
  b += "\xba\x1b[1;33m" + std::string(left, ' ') + heading + std::string(77 - left - heading.size(), ' ') +
       "\x1b[1;34m\xba\r\n";
  b += "\xc7" + std::string(77, '\xc4') + "\xb6\r\n";
  for (int place = 1; place <= 10; ++place) {
    std::string p = std::to_string(place);
    b += "\xba  |14" + std::string(place < 10 ? " " : "") + p + ".  |15Caller Number " + p +
         std::string(19, ' ') + "|10" + std::to_string(9000 - place * 700) + "    |13 " +
         std::to_string(20 - place) + "%  |09|17" + std::string(11 - place, '\xb2') + "|08|16" +
         std::string(9 + place, '\xb0') + "    |09\xba\r\n";
  }
  for (int row = 0; row < blank_rows; ++row) b += "\xba" + std::string(77, ' ') + "\xba\r\n";
  b += "\xc8" + std::string(77, '\xcd') + "\xbc\r\n\x1b[0m";
  return b;
}
