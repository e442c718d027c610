#include "bbsdata/exclusion_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/text.h"

namespace {

// A name as a user record stores it: a length byte, the characters, and
// bytes behind them that are no part of the name.
struct StoredName {
  std::uint8_t bytes[40];
  explicit StoredName(std::string_view name, int length = -1) {
    std::memset(bytes, 'q', sizeof bytes);
    bytes[0] = static_cast<std::uint8_t>(length < 0 ? name.size() : length);
    std::memcpy(bytes + 1, name.data(), name.size());
  }
};

bool Has(const ExclusionTable& t, std::string_view name, int length = -1) {
  StoredName s(name, length);
  return ExclusionTableHasName(t, s.bytes);
}

bool FilterLetsThrough(const ExclusionTable& t, std::string_view name) {
  StoredName s(name);
  bool may = false;
  ExclusionTableFilter(t, s.bytes, sizeof s.bytes, 1, &may);
  return may;
}

TEST(ExclusionTable, NamesMatchTheirUpperCaseWhole) {
  ExclusionTable t;
  EXPECT_FALSE(Has(t, ""));
  for (const char* text : {"JOHN SMITH", "SYSOP", "\x81NO", "A", "", "\tTAB",
                           "ABCDEFGHIJABCDEFGHIJABCDEFGHIJ"})
    t.Insert(text);
  t.Insert("JOHN SMITH");  // held once
  EXPECT_EQ(t.Count(), 7u);
  struct Case {
    std::string name;
    bool held;
  };
  const Case cases[] = {
      {"John Smith", true},   {"jOhN sMiTh", true},  {"John  Smith", false},
      {" John Smith", false}, {"John Smit", false},  {"sysop", true},
      {"\x81no", true},       {"\x9ano", false},     // only a to z change case
      {"a", true},            {"", true},            {"\ttab", true},
      {"abcdefghijabcdefghijabcdefghij", true},
      {"abcdefghijabcdefghijabcdefghi", false},
      {"`", false},  // folds like "@" in the filter, never in the test
  };
  for (const Case& c : cases) EXPECT_EQ(Has(t, c.name), c.held) << c.name;
  // A damaged length above 30 never matches, whatever the bytes say.
  EXPECT_FALSE(Has(t, "abcdefghijabcdefghijabcdefghij", 31));
}

TEST(ExclusionTable, MatchMarksTheTextFoundAndOnlyThat) {
  // Marks survive the table's growth only from its last size on, so the
  // texts go in first, as EXCLUDE.DAT's loading does; 200 make it grow.
  ExclusionTable t;
  for (int i = 0; i < 200; ++i) t.Insert("NAME " + std::to_string(i));
  StoredName some("name 17"), other("Name 150"), nobody("name 200");
  EXPECT_TRUE(ExclusionTableMatchName(t, some.bytes));
  EXPECT_TRUE(ExclusionTableMatchName(t, other.bytes));
  EXPECT_TRUE(ExclusionTableMatchName(t, other.bytes));  // again: still one mark
  EXPECT_FALSE(ExclusionTableMatchName(t, nobody.bytes));
  std::size_t marked = 0;
  for (int i = 0; i < 200; ++i) {
    bool matched = true;
    EXPECT_TRUE(ExclusionTableFindText(t, "NAME " + std::to_string(i), matched)) << i;
    marked += matched;
    EXPECT_EQ(matched, i == 17 || i == 150) << i;
  }
  EXPECT_EQ(marked, 2u);
  bool matched = true;
  EXPECT_FALSE(ExclusionTableFindText(t, "NAME 200", matched));
  EXPECT_FALSE(matched);
  EXPECT_FALSE(ExclusionTableFindText(t, "name 17", matched));  // texts are upper case
  // The texts no name matched, in a table of their own.
  ExclusionTable unmatched;
  ExclusionTableUnmatched(t, unmatched);
  EXPECT_EQ(unmatched.Count(), 198u);
  EXPECT_TRUE(ExclusionTableFindText(unmatched, "NAME 0", matched));
  EXPECT_TRUE(ExclusionTableMayHoldText(unmatched, "name 0"));  // any case
  EXPECT_TRUE(ExclusionTableMayHoldText(unmatched, "Name 199"));
  EXPECT_FALSE(ExclusionTableFindText(unmatched, "NAME 17", matched));
  EXPECT_FALSE(ExclusionTableFindText(unmatched, "NAME 150", matched));
}

TEST(ExclusionTable, FilterNeverTurnsAHeldNameAway) {
  // Random texts of every length, with bytes of every kind, grown through
  // several sizes of the table; every name whose UpStr is held passes the
  // filter in any mix of case, and the exact test agrees with a set.
  std::mt19937 rng(7);
  const std::string alphabet = "abcxyzABCXYZ @`[{09\t\x81\x9a\xe1\xff";
  auto random_name = [&](std::size_t len) {
    std::string s;
    for (std::size_t i = 0; i < len; ++i) s += alphabet[rng() % alphabet.size()];
    return s;
  };
  ExclusionTable t;
  std::set<std::string> held;
  std::vector<std::string> names;
  for (int i = 0; i < 3000; ++i) {
    std::string name = random_name(rng() % 31);
    names.push_back(name);
    held.insert(UpStr(name));
    t.Insert(UpStr(name));
  }
  EXPECT_EQ(t.Count(), held.size());
  for (std::string name : names) {
    for (char& c : name)
      if (rng() % 2 && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    EXPECT_TRUE(FilterLetsThrough(t, name)) << name;
    EXPECT_TRUE(Has(t, name)) << name;
  }
  for (int i = 0; i < 3000; ++i) {
    std::string other = random_name(rng() % 31);
    EXPECT_EQ(Has(t, other), held.count(UpStr(other)) > 0) << other;
  }
}

// A longer text whose probe meets a short one stored last in an exactly
// reserved store: the comparison stays inside the short text's bytes (the
// sanitizer build reads past them otherwise).
TEST(ExclusionTable, LongerTextMeetingAShortOneStoredLast) {
  for (int i = 0; i < 400; ++i) {
    ExclusionTable t;
    t.Reserve(3);
    ASSERT_TRUE(t.Insert("AB"));
    const std::string longer = PadRight("N" + LongToStr(i), 30, 'X');
    ASSERT_TRUE(t.Insert(longer));
    EXPECT_EQ(t.Count(), 2u);
    EXPECT_TRUE(Has(t, "ab") && Has(t, longer)) << longer;
  }
}

TEST(ExclusionTable, EmptyTableHoldsNothing) {
  ExclusionTable t;
  StoredName names[3] = {StoredName(""), StoredName("A"), StoredName("x", 200)};
  bool may[3] = {true, true, true};
  ExclusionTableFilter(t, names[0].bytes, sizeof(StoredName), 3, may);
  EXPECT_FALSE(may[0] || may[1] || may[2]);
}

}  // namespace
