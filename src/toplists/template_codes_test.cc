#include "toplists/template_codes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

ConfigRec DefaultBars() {
  ConfigRec config{};
  FillDefaults(config, "");
  return config;
}

// Place 1 Alice 70, place 2 a name with a pipe code and an escape
// sequence, place 3 a seven-digit count, place 9 "Ninth" (the last place
// of a digit), place 10 "Tenth"; Total 200.
TopTable SampleTable() {
  TopTable table{};
  ResetTable(table);
  table.Total = 200;
  table.places[0].name.Assign("Alice");
  table.places[0].count = 70;
  table.places[1].name.Assign("Bob|07\x1b[2J\x7f!");
  table.places[1].count = 50;
  table.places[2].name.Assign("Carol");
  table.places[2].count = 1234567;
  table.places[8].name.Assign("Ninth");
  table.places[8].count = 20;
  table.places[9].name.Assign("Tenth");
  table.places[9].count = 5;
  return table;
}

std::string Spaces(std::size_t n) { return std::string(n, ' '); }

std::string Bar(int high, int low) {
  return "|09|17" + std::string(high, '\xb2') + "|08|16" + std::string(low, '\xb0') + "|16";
}

TEST(ExpandCode, ReplacesCodesAndConsumesTheirCharacters) {
  struct Case {
    std::string after_pipe;  // the template behind the "|"
    std::string replacement;
    std::string left;        // what the template still holds afterwards
  };
  const std::string tenth = "Tenth" + Spaces(25);
  const Case cases[] = {
      {"G1", Bar(7, 13), ""},
      {"P1", " 35", ""},
      {"N1", "70    ", ""},
      {"U1 more", "Alice" + Spaces(25), " more"},
      {"N3", "123456", ""},                            // cut to six characters
      {"U5", "<Not Available>" + Spaces(15), ""},
      {"N5", "0     ", ""},
      {"P5", "  0", ""},
      {"G5", Bar(0, 20), ""},
      {"U9", "Ninth" + Spaces(25), ""},
      {"N9", "20    ", ""},
      {"P9", " 10", ""},
      {"G9", Bar(2, 18), ""},
      {"U0", tenth, ""},
      {"UA", tenth, ""},
      {"U ", tenth, ""},
      {"Users", tenth, "ers"},                         // "s" names place 10
      {"U\nnext", tenth, "next"},                      // LF is a place char
      {"P0", "  3", ""},                               // 5 of 200 is 2.5 %
      {"u1", "|u1", ""},                               // lower case: no code
      {"07", "|07", ""},                               // pipe colour codes pass
      {"16x", "|16", "x"},
      {"|U1", "||U", "1"},                             // || then U1 unchanged
      // Cut short: written as read; the stopping byte stays.
      {"", "|", ""},
      {"\r\nU1", "|", "\r\nU1"},
      {"U\r\n", "|U", "\r\n"},
      {"U\x1a" "1", "|U", "\x1a" "1"},
      {"\x1aU1", "|", "\x1aU1"},
      {"U", "|U", ""},
  };
  const TopTable table = SampleTable();
  const ConfigRec config = DefaultBars();
  for (const Case& c : cases) {
    TemplateSource source = MemoryTemplate(c.after_pipe);
    EXPECT_EQ(ExpandCode(source, table, config), c.replacement) << "|" << c.after_pipe;
    EXPECT_EQ(source.buffer.substr(source.pos), c.left) << "|" << c.after_pipe;
  }
}

TEST(ExpandCode, WorkedExampleIs35Bytes) {
  TemplateSource source = MemoryTemplate("G1");
  std::string bar = ExpandCode(source, SampleTable(), DefaultBars());
  EXPECT_EQ(bar.size(), 35u);
  EXPECT_EQ(bar, "|09|17\xb2\xb2\xb2\xb2\xb2\xb2\xb2|08|16"
                 "\xb0\xb0\xb0\xb0\xb0\xb0\xb0\xb0\xb0\xb0\xb0\xb0\xb0|16");
}

TEST(ExpandCode, NameCannotCarryCodesIntoTheBulletin) {
  TemplateSource source = MemoryTemplate("U2");
  // "|" shows as the CP437 line 179; ESC and DEL become spaces.
  EXPECT_EQ(ExpandCode(source, SampleTable(), DefaultBars()),
            "Bob\xb3" "07 [2J !" + Spaces(18));
  EXPECT_EQ(BulletinSafeName(std::string("a\0b\x1f\x7f\x80\xb3|", 8)),
            "a b  \x80\xb3\xb3");
}

TEST(SharePercent, FortyBitRounding) {
  struct Case {
    std::int32_t count, total;
    unsigned percent;
  };
  const Case cases[] = {
      {1, 8, 13}, {21, 40, 52}, {23, 40, 58}, {61, 200, 30},  // halves
      {1, 3, 33}, {2, 3, 67}, {1, 40, 3}, {1, 1000, 0},
      {70, 200, 35}, {5, 5, 100}, {0, 0, 0}, {0, 7, 0},
      {1, 2147483647, 0}, {1073741824, 2147483647, 50},
      {2147483647, 2147483647, 100}, {199, 200, 100}, {1, 200, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SharePercent(c.count, c.total), c.percent) << c.count << " of " << c.total;
}

TEST(SharePercent, SharesOutsideTheTotalAreHeld) {
  struct Case {
    std::int32_t count, total;
    unsigned percent;
  };
  const Case cases[] = {
      {5, 0, 100},                // no division by zero
      {300, 200, 100},            // 150 % held
      {2147483647, 1, 100},       // far past 32 bits
      {5, -10, 0},                // a Total that wrapped negative
      {-5, 10, 0},
      {-2147483647 - 1, -2147483647 - 1, 100},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SharePercent(c.count, c.total), c.percent) << c.count << " of " << c.total;
}

TEST(BarFilledCount, ByLength) {
  struct Case {
    unsigned percent, length, filled;
  };
  const Case cases[] = {
      {100, 10, 10}, {100, 20, 20}, {100, 40, 40}, {100, 60, 57},
      {0, 10, 0}, {0, 60, 0}, {99, 10, 9}, {35, 20, 7}, {4, 20, 0},
      {1, 60, 1}, {2, 60, 1}, {3, 60, 2}, {50, 60, 29},
      {1, 40, 0}, {2, 40, 1}, {7, 40, 3},
      // Any other length fills in proportion, never past its length.
      {50, 30, 15}, {100, 255, 255}, {100, 7, 7}, {1, 7, 0}, {50, 0, 0},
      // A percentage above 100 counts as 100: no bar longer than its length.
      {150, 20, 20}, {255, 60, 57}, {255, 13, 13},
  };
  for (const Case& c : cases)
    EXPECT_EQ(BarFilledCount(c.percent, c.length), c.filled)
        << c.percent << "% of " << c.length;
}

TEST(BarText, ColoursAndHalves) {
  ConfigRec config = DefaultBars();
  EXPECT_EQ(BarText(100, config), Bar(20, 0));
  EXPECT_EQ(BarText(200, config), Bar(20, 0));
  config.BarLength = 0;
  EXPECT_EQ(BarText(50, config), "|09|17|08|16|16");
  // Colours of 100 and more keep every digit; 255 + 16 does not wrap.
  config = DefaultBars();
  config.BarLength = 10;
  config.BarHiFore = 100;
  config.BarHiBack = 255;
  config.BarLoFore = 15;
  config.BarLoBack = 7;
  config.BarHiChar = '#';
  config.BarLoChar = '-';
  EXPECT_EQ(BarText(30, config), "|100|271###|15|23-------|16");
}

}  // namespace
