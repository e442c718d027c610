/*
 * Checks the ranking table by replaying offers on a freshly reset one and comparing all ten places
 * with an expected list. RankAfter does the replay and copies the places into plain pairs, and
 * Expected fills a short list up with placeholders. The cases centre on ties, where the later
 * offer stands higher, and on the edges at place 10 and count 0.
 */
#include "toplists/top_table.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Offers = std::vector<std::pair<std::string, std::int32_t>>;
using Places = std::vector<std::pair<std::string, std::int32_t>>;

// The table after a reset and the given offers, as (name, count) places.
Places RankAfter(const Offers& offers) {
  TopTable table{};
  // Non-zero, so that a reset or an insert that cleared Total would show.
  table.Total = 1234;
  ResetTable(table);
  for (const auto& [name, value] : offers) InsertTop(table, name, value);
  EXPECT_EQ(table.Total, 1234) << "the table never changes Total";
  Places places;
  for (const TopEntry& e : table.places) places.emplace_back(e.name.Str(), e.count);
  return places;
}

// Places 1.. as given, the rest the placeholder with count 0.
Places Expected(Places top) {
  while (top.size() < 10) top.emplace_back("<Not Available>", 0);
  return top;
}

TEST(TopTable, ResetGivesTenPlaceholders) {
  EXPECT_EQ(RankAfter({}), Expected({}));
}

TEST(TopTable, RanksOffers) {
  struct Case {
    const char* what;
    Offers offers;
    Places expected;
  };
  Offers eleven;
  for (int i = 1; i <= 11; ++i) eleven.emplace_back("U" + std::to_string(i), 7);
  Places eleven_ranked;
  // Each equal offer enters at place 1 and pushes the rest down: U11 leads, U2 is tenth and U1 is
  // lost.
  for (int i = 11; i >= 2; --i) eleven_ranked.emplace_back("U" + std::to_string(i), 7);
  Offers full_then_equal;
  // Falling values land one below the other, V10 at place 1 and V1 at place 10.
  for (int i = 10; i >= 1; --i) full_then_equal.emplace_back("V" + std::to_string(i), i);
  // A value of 1 is not below place 10's count of 1, so New gets past the early return and
  // overwrites V1.
  full_then_equal.emplace_back("New", 1);
  Places full_then_equal_ranked;
  for (int i = 10; i >= 2; --i) full_then_equal_ranked.emplace_back("V" + std::to_string(i), i);
  full_then_equal_ranked.emplace_back("New", 1);

  // Placeholders take part with count 0: Zero ties with them and goes above all ten, while -1 is
  // below place 10 and is turned away.
  const Case cases[] = {
      {"later of equal values stands higher",
       {{"A", 5}, {"B", 3}, {"C", 5}},
       Expected({{"C", 5}, {"A", 5}, {"B", 3}})},
      {"eleven equal values: the first falls out", eleven, eleven_ranked},
      {"equal to place 10 enters and pushes it out", full_then_equal,
       full_then_equal_ranked},
      {"0 after a reset takes place 1", {{"Zero", 0}}, Expected({{"Zero", 0}})},
      {"-1 changes nothing", {{"Minus", -1}}, Expected({})},
      {"below all ten counts changes nothing",
       {{"A", 0}, {"B", 0}, {"C", 0}, {"D", 0}, {"E", 0}, {"F", 0}, {"G", 0},
        {"H", 0}, {"I", 0}, {"J", 0}, {"K", -5}},
       {{"J", 0}, {"I", 0}, {"H", 0}, {"G", 0}, {"F", 0}, {"E", 0}, {"D", 0},
        {"C", 0}, {"B", 0}, {"A", 0}}},
      {"31-character name keeps its first 30",
       {{"ABCDEFGHIJKLMNOPQRSTUVWXYZ12345", 9}},
       Expected({{"ABCDEFGHIJKLMNOPQRSTUVWXYZ1234", 9}})},
      {"extremes of signed 32 bits",
       {{"Max", 2147483647}, {"Min", -2147483647 - 1}},
       Expected({{"Max", 2147483647}})},
  };
  for (const Case& c : cases) EXPECT_EQ(RankAfter(c.offers), c.expected) << c.what;
}

}  // namespace
