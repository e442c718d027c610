// The exclusion texts of EXCLUDE.DAT in memory, for the look-up of every
// user of a list.  A text (at most 30 characters) is held as a key of 32
// bytes: its length, its characters, zeros behind them.  A user's name in
// the record already has that shape (a length byte, then the characters),
// so a look-up reads the 32 bytes in place, zeroes what lies behind the
// name, upper-cases a to z eight bytes at a time and probes an
// open-addressing table.  A small bit filter in front turns most names
// that no text has away before the table is touched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

struct ExclusionKey {
  std::uint64_t words[4];
};

struct ExclusionTable {
  std::vector<ExclusionKey> slots;     // a power of two; see kEmptyWord
  std::vector<std::uint64_t> filter;   // a word per two slots
  int filter_shift = 64;               // 64 - log2 of the filter's words
  std::size_t count = 0;

  bool empty() const { return count == 0; }
  std::size_t size() const { return count; }
  // Adds an exclusion text (already cut, trimmed and upper-cased); a text
  // already held is not added again.  Longer than 30 characters: ignored,
  // since no text is.
  void insert(std::string_view text);
};

// For each of count names, stride bytes apart from first (each stored as
// above), whether the filter lets it through: false means the table holds
// no such name, true that ExclusionTableHasName must decide.  The names of
// a whole buffer of records at once: no branch depends on a name, so the
// filter's memory is read for many names in parallel.
void ExclusionTableFilter(const ExclusionTable& table, const std::uint8_t* first,
                          std::size_t stride, std::size_t count, bool* may_hold);

// True when the table holds UpStr of the name stored at name: a length
// byte followed by the characters, with at least 32 bytes readable from
// name (a user record's UserName and UserAltName are).  A length above 30
// never matches.
bool ExclusionTableHasName(const ExclusionTable& table, const std::uint8_t* name);
