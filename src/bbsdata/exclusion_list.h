// EXCLUDE.DAT: the operator's list of users who appear in no list, one
// name per line, in the current directory.  It is read once a run, on
// the first question, and every user is then looked up in memory; the
// answers are the ones a fresh reading of the file for each user gives.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bbsdata/exclusion_table.h"
#include "bbsdata/user_file.h"

inline constexpr char kExcludeFileName[] = "EXCLUDE.DAT";

// Line splitting that carries over from one buffer of the file to the
// next.  A line ends at CR or LF, one LF right after the CR belongs to that
// line end (CR LF from DOS, LF alone from Linux editors), and byte 26 ends
// the text.
struct ExclusionScan {
  enum class State : std::uint8_t { kLineStart, kInLine, kAfterCr };
  State state = State::kLineStart;
  std::string line;   // the line's first bytes, room for 30 UTF-8 characters
  bool ended = false; // byte 26 met: nothing more is read
};

// Adds the exclusion text of every line completed by bytes.
void ScanExclusionBytes(ExclusionScan& scan, std::string_view bytes,
                        std::vector<std::string>& texts);
// At the physical end: a last line without a line end counts too.
void FinishExclusionScan(ExclusionScan& scan, std::vector<std::string>& texts);

// The exclusion texts of a whole file content, in line order: each line cut
// to 30 characters, then trailing and leading spaces removed, then a to z
// made upper case.  A line that is valid UTF-8 and holds characters above
// 127 gives a second text right after its own: the same made of its CP437
// form ("bj\xC3\xB6rn" also gives "BJ\x94RN").
std::vector<std::string> ExclusionTexts(std::string_view content);

struct ExclusionList {
  bool loaded = false;
  ExclusionTable texts;
};

// Reads EXCLUDE.DAT into the list unless it has been read: what the first
// question does.  When it is not there nobody is excluded; any other
// failure to open or read it is fatal.
void LoadExclusions(ExclusionList& list);

// For a run of records of a loaded list: may_match[i] false means no line
// matches records[i]; true means IsExcluded decides.  Most records are
// settled here, a buffer of them at a time.
void MarkExclusionCandidates(const ExclusionList& list, std::span<const UserRec> records,
                             bool* may_match);

// True when a line's exclusion text equals UpStr of the user's UserName or
// UserAltName, each taken whole.  The first call reads EXCLUDE.DAT; when it
// is not there nobody is excluded.  Any other failure is fatal.
bool IsExcluded(ExclusionList& list, const UserRec& user);
