// EXCLUDE.DAT: the operator's list of users who appear in no list, one
// name per line, in the current directory.  It is read once a run, when
// the first user is looked up, and every user is then looked up in memory,
// with the same results as reading the file afresh for each user.
// After the scan it is read once more for the words of the lines that
// matched nobody, if any.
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
//
// The file's first bytes say how it is encoded, as editors write it: a
// UTF-8 byte-order mark is dropped, and after a UTF-16 one (little or big
// endian, Windows Notepad's "Unicode") the file is read as UTF-16 and its
// lines split and matched in their UTF-8 form.  Any other file is read as
// bytes.
struct ExclusionScan {
  enum class State : std::uint8_t { kLineStart, kInLine, kAfterCr };
  enum class Encoding : std::uint8_t { kUndecided, kBytes, kUtf16Le, kUtf16Be };
  State state = State::kLineStart;
  Encoding encoding = Encoding::kUndecided;
  std::string line;   // the line's first bytes, room for 30 UTF-8 characters
  bool ended = false; // byte 26 met: nothing more is read
  std::string head;      // the first bytes, while the encoding is undecided
  int odd_byte = -1;     // UTF-16: the first byte of a unit cut by a buffer
  char16_t high = 0;     // UTF-16: a high surrogate waiting for its pair
  std::string decoded;   // UTF-16: a buffer's units in UTF-8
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
// form ("bj\xC3\xB6rn" also gives "BJ\x94RN"), made after the line is
// normalised to NFC (o and U+0308 give the same).
std::vector<std::string> ExclusionTexts(std::string_view content);

struct ExclusionList {
  bool loaded = false;
  ExclusionTable texts;
};

// Reads EXCLUDE.DAT into the list unless it has been read already.  When
// it is not there nobody is excluded; any other failure to open or read it
// is fatal.
void LoadExclusions(ExclusionList& list);

// For a run of records of a loaded list: may_match[i] false means no line
// matches records[i]; true means IsExcluded decides.  Most records are
// settled here, a buffer of them at a time.
void MarkExclusionCandidates(const ExclusionList& list, std::span<const UserRec> records,
                             bool* may_match);

// True when a line's exclusion text equals UpStr of the user's UserName or
// UserAltName, each taken whole.  The first call reads EXCLUDE.DAT; when it
// is not there nobody is excluded.  Any other failure is fatal.
// The line's text that matched is marked (several scan threads may call it
// at the same time).
bool IsExcluded(ExclusionList& list, const UserRec& user);

// After a whole scan: a run note for every line of EXCLUDE.DAT whose texts
// matched no user, with its number and its text ("EXCLUDE.DAT line 3
// \"bjorn anderson\" matches no user"); a line whose text is empty is not
// named.  The file is read again for the lines' own words; when that
// fails, or a line is not one the list was made of (the file was changed
// meanwhile), no note is made for it.  Nothing when the list was never
// read (no record was asked about) or every text matched.
void NoteUnmatchedExclusions(const ExclusionList& list);
