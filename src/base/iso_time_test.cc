/*
 * Checks the written form of a fixed time under several offsets, then that a local time and its
 * offset agree on the same moment.
 */
#include "base/iso_time.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

TEST(IsoTime, DateTimeAndOffset) {
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 11;
  t.tm_mday = 25;
  t.tm_hour = 4;
  t.tm_min = 30;
  t.tm_sec = 5;
  struct Case {
    long offset;
    const char* text;
  } cases[] = {
      {3600, "2026-12-25T04:30:05+01:00"},
      {0, "2026-12-25T04:30:05+00:00"},
      {-5 * 3600, "2026-12-25T04:30:05-05:00"},
      {-(3 * 3600 + 30 * 60), "2026-12-25T04:30:05-03:30"},
      {5 * 3600 + 45 * 60, "2026-12-25T04:30:05+05:45"},
      {14 * 3600, "2026-12-25T04:30:05+14:00"},
  };
  for (const Case& c : cases) EXPECT_EQ(IsoTimeText(t, c.offset), c.text);
}

// Whatever the host's time zone, the local time less its offset is the
// moment in UTC.
TEST(IsoTime, LocalTimeOfTheHost) {
  const std::string text = IsoLocalTime(1798173000);  // 2026-12-25 04:30:00 UTC
  std::smatch m;
  ASSERT_TRUE(std::regex_match(
      text, m, std::regex(R"(2026-12-(\d\d)T(\d\d):(\d\d):00([+-])(\d\d):(\d\d))")))
      << text;
  const int offset = (m[4] == "-" ? -1 : 1) * (std::stoi(m[5]) * 60 + std::stoi(m[6]));
  // Minutes since the 25th began, negative where it is still the 24th. At -05:00 the clock reads
  // 23:30 on the 24th, so local is -30 and offset -300, and the difference is 270, or 04:30.
  const int local = (std::stoi(m[1]) - 25) * 1440 + std::stoi(m[2]) * 60 + std::stoi(m[3]);
  EXPECT_EQ(local - offset, 4 * 60 + 30) << text;
}

}  // namespace
