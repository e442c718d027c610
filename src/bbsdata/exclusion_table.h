// The exclusion texts of EXCLUDE.DAT in memory, for the look-up of every
// user of a list.  Each distinct text is stored once, packed, as a user
// record holds a name: its length byte, then its characters.  A file of
// full-length names is held in about one and a half times its size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

struct ExclusionKey {
  std::uint64_t words[4];
};

struct ExclusionTable {
  std::vector<std::uint8_t> texts;     // the distinct texts, packed
  std::vector<std::uint32_t> slots;    // offsets into texts; a power of two
  std::vector<std::uint64_t> filter;   // a word per two slots
  // A byte per slot, set once a user's name has matched the slot's text
  // (ExclusionTableMatchName, on any scan thread), so the run can tell
  // which lines excluded nobody.
  std::vector<std::uint8_t> matched;
  int filter_shift = 64;               // 64 - log2 of the filter's words
  std::size_t count = 0;

  bool IsEmpty() const { return count == 0; }
  std::size_t Count() const { return count; }
  // Room for texts of about this many bytes in all (a file's size), so
  // the store does not move while it grows.
  void Reserve(std::size_t bytes);
  // Adds an exclusion text (already cut, trimmed and upper-cased); a text
  // already held is not added again.  Longer than 30 characters: ignored,
  // since no text is.  False when the store is full (4 GiB of texts).
  bool Insert(std::string_view text);
};

// For each of count names, stride bytes apart from first (each stored as
// above), whether the filter lets it through: false means the table holds
// no such name, true that ExclusionTableHasName must decide.  Made for the
// names of a whole buffer of records at once.
void ExclusionTableFilter(const ExclusionTable& table, const std::uint8_t* first,
                          std::size_t stride, std::size_t count, bool* may_hold);

// True when the table holds UpStr of the name stored at name: a length
// byte followed by the characters, with at least 32 bytes readable from
// name (a user record's UserName and UserAltName are).  A length above 30
// never matches.
bool ExclusionTableHasName(const ExclusionTable& table, const std::uint8_t* name);

// The same, and on a match the text is marked as matched.  Several threads
// may call it at the same time on one table.
bool ExclusionTableMatchName(ExclusionTable& table, const std::uint8_t* name);

// Puts every text of table that no name has matched into unmatched (an
// empty table).
void ExclusionTableUnmatched(const ExclusionTable& table, ExclusionTable& unmatched);

// False when the table surely holds no text that UpStr of text (at most
// 30 characters) equals; true when ExclusionTableFindText must decide.
bool ExclusionTableMayHoldText(const ExclusionTable& table, std::string_view text);

// Whether the table holds the exclusion text (already cut, trimmed and
// upper-cased) and, in matched, whether a user's name has matched it.
bool ExclusionTableFindText(const ExclusionTable& table, std::string_view text, bool& matched);
