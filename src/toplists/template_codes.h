// The |-codes of a middle template: the name (U), count (N), percentage (P)
// or bar graph (G) of one of the ten places, the bar drawn with the BBS's
// pipe colour codes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "config/config_rec.h"
#include "toplists/template_source.h"
#include "toplists/top_table.h"

// Reads the code behind a "|" (at most two characters, stopping before a
// CR or the end-of-file mark and at the physical end) and returns the text
// that replaces the "|" and the characters read.  A code cut short and a
// character that is no code letter are written unchanged.
std::string ExpandCode(TemplateSource& source, const TopTable& table,
                       const ConfigRec& config);

// The place a place character names: "1" to "9", every other one 10.
int PlaceOf(char place_char);

// count as a share of total in whole per cent, computed in a binary
// floating point with a 40-bit significand, every step rounded to nearest
// with halves away from zero.  A count of 0 gives 0.  Shares outside 0 to
// 100 (only a damaged user file or a Total that wrapped gives them) are
// held to 0..100; a non-zero count of a Total of 0 counts as the whole.
std::uint8_t SharePercent(std::int32_t count, std::int32_t total);

// The share of place 1..10 in the table's Total.
std::uint8_t PlacePercent(const TopTable& table, int place);

// High characters of a bar of the given length for a percentage (held to
// 0..100): 10 and 20 divide, 40 and 60 divide by 2.5 and 1.75 and round;
// any other length fills in proportion, never past the length.
unsigned BarFilledCount(unsigned percentage, unsigned bar_length);

// The bar: high half and low half, each behind its pipe colour codes, then
// "|16" to put the background back to black.
std::string BarText(unsigned percentage, const ConfigRec& config);

// The name as a "U" code writes it: a "|" becomes the CP437 line 179 and a
// control byte a space, so that a caller's name cannot carry pipe codes or
// escape sequences into a bulletin.
std::string BulletinSafeName(std::string_view name);
