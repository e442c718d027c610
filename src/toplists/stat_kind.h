// The words every part of the lists shares: the four kinds of list, a set
// of them, and a ranking table for each.
#pragma once

#include <cstddef>
#include <cstdint>

#include "toplists/top_table.h"

enum class StatKind : std::uint8_t {
  Callers = 1,
  Posters = 2,
  Uploaders = 3,
  Downloaders = 4,
};

// A ranking table for each kind, of[kind - 1].
struct ListTables {
  TopTable of[4];
};

inline TopTable& TableOf(ListTables& tables, StatKind kind) {
  return tables.of[static_cast<std::size_t>(kind) - 1];
}
inline const TopTable& TableOf(const ListTables& tables, StatKind kind) {
  return tables.of[static_cast<std::size_t>(kind) - 1];
}

// The kinds one scan ranks, a bit for each: bit kind - 1.
using KindSet = unsigned;

constexpr KindSet KindBit(StatKind kind) { return 1u << (static_cast<unsigned>(kind) - 1); }
