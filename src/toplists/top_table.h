// The ranking table: the ten leaders of the list being built and its Total.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/short_str.h"
#include "bbsdata/user_file.h"

inline constexpr char kNotAvailable[] = "<Not Available>";

struct TopEntry {
  ShortStr<kUserNameMax> name;
  std::int32_t count;
};

struct TopTable {
  std::int32_t Total;
  TopEntry places[10];  // places[0] is place 1, the top of the list
};

// Every place becomes "<Not Available>" with count 0; Total is untouched.
void ResetTable(TopTable& table);

// Offers one user: it goes above every place whose count is at most value
// (so among equal values the later user stands higher).
void InsertTop(TopTable& table, std::string_view name, std::int32_t value);
