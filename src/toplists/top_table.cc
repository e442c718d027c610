#include "toplists/top_table.h"

void ResetTable(TopTable& table) {
  for (TopEntry& entry : table.places) {
    entry.name.Assign(kNotAvailable);
    entry.count = 0;
  }
}

void InsertTop(TopTable& table, std::string_view name, std::int32_t value) {
  constexpr int kPlaces = 10;
  // The counts fall from place 1 to 10: below place 10 is below them all,
  // which most offers of a long scan are.
  if (value < table.places[kPlaces - 1].count) return;
  int place = 0;
  while (place < kPlaces && table.places[place].count > value) ++place;
  if (place == kPlaces) return;  // below all ten counts
  // Everything from the new place down moves one place lower; the former
  // place 10 is lost.
  for (int i = kPlaces - 1; i > place; --i) table.places[i] = table.places[i - 1];
  table.places[place].name.Assign(name);  // keeps the first 30 characters
  table.places[place].count = value;
}
