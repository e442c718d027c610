// The exclusion texts of EXCLUDE.DAT in memory, for the look-up of every
// user of a list.  Each distinct text is stored once, packed, as a user
// record holds a name: its length byte, then its characters.  An
// open-addressing table of 4-byte offsets into that store finds a text;
// a look-up reads the user's 32 name bytes in place as a key (the length,
// the characters, zeros behind them), upper-cases a to z eight bytes at a
// time and probes the table.  A small bit filter in front turns most names
// that no text has away before the table is touched.  The store takes at
// most the file's size (a text is never longer than its line), the table
// and the filter 8 bytes per slot, with a slot for every text and a third
// more at least, so a file of full-length names is held in about one and a
// half times its size.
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

// The same, and on a match the text is marked as matched.  Several threads
// may call it at the same time on one table: the mark is an atomic store,
// made only when the text was not marked yet, so a name excluded on every
// buffer does not make the threads write one cache line in turn.
bool ExclusionTableMatchName(ExclusionTable& table, const std::uint8_t* name);

// Puts every text of table that no name has matched into unmatched (an
// empty table): a small table when most texts matched, so the lines of
// EXCLUDE.DAT are then checked against it in cache.
void ExclusionTableUnmatched(const ExclusionTable& table, ExclusionTable& unmatched);

// False when the table surely holds no text that UpStr of text (at most
// 30 characters) equals; true when ExclusionTableFindText must decide.
// One filter look-up, no upper-casing.
bool ExclusionTableMayHoldText(const ExclusionTable& table, std::string_view text);

// Whether the table holds the exclusion text (already cut, trimmed and
// upper-cased) and, in matched, whether a user's name has matched it.
bool ExclusionTableFindText(const ExclusionTable& table, std::string_view text, bool& matched);
