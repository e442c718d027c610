#include "bbsdata/exclusion_list.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "base/cp437.h"
#include "base/dos_text.h"
#include "base/text.h"
#include "files/dos_error.h"
#include "files/dos_file.h"
#include "files/run_error.h"
#include "process/run_notes.h"
#include "base/unicode_nfc.h"

namespace {

constexpr char kCr = 13;
constexpr char kLf = 10;

// The part of the line that its exclusion text is made of: the first 30
// bytes without the spaces at either end.
std::string_view TrimmedHead(std::string_view line) {
  std::size_t end = std::min(line.size(), kUserNameMax);
  while (end > 0 && line[end - 1] == ' ') --end;
  std::size_t begin = 0;
  while (begin < end && line[begin] == ' ') ++begin;
  return line.substr(begin, end - begin);
}

// The line's first 30 bytes lose trailing, then leading spaces, then
// go to upper case, into out, which has room for 30; the text's length is
// returned.
std::size_t MakeExclusionText(std::string_view line, char* out) {
  const std::string_view head = TrimmedHead(line);
  for (std::size_t i = 0; i < head.size(); ++i) out[i] = UpCase(head[i]);
  return head.size();
}

// A UTF-8 character is at most 4 bytes: the line's first 30 characters in
// UTF-8 fit in this many.
constexpr std::size_t kLineRoom = 4 * kUserNameMax;

// A line typed in UTF-8 by a Linux editor stands for the CP437 bytes the
// BBS stores: when the line is valid UTF-8, holds characters above 127 and
// each has a CP437 form, its first 30 characters in CP437 go into out
// (room for 30) and their count is returned; otherwise 0.
std::size_t Cp437FormOf(std::string_view line, char* out) {
  std::size_t i = 0;
  std::size_t n = 0;
  bool high = false;
  while (i < line.size() && n < kUserNameMax) {
    char32_t cp = 0;
    if (!NextUtf8(line, i, cp)) return 0;
    std::uint8_t byte = 0;
    if (cp < 0x80) {
      byte = static_cast<std::uint8_t>(cp);
    } else {
      if (!Cp437FromGlyph(cp, byte)) return 0;
      high = true;
    }
    out[n++] = static_cast<char>(byte);
  }
  return high ? n : 0;
}

// Splits bytes into lines, carrying the state over from one buffer of the
// file to the next; end_line gets every completed line's first bytes (up
// to kLineRoom).  A line ends at CR or at LF, one LF right after the CR
// belongs to that line end (files written on Linux end their lines with LF
// alone, DOS files with CR LF), and byte 26 ends the text.
// The bytes that end a run of ordinary characters: one look-up a byte.
constexpr std::array<bool, 256> MakeEndsRun() {
  std::array<bool, 256> ends{};
  ends[kCr] = ends[kLf] = ends[kEndOfFileMark] = true;
  return ends;
}
constexpr std::array<bool, 256> kEndsRun = MakeEndsRun();


template <class EndLine>
void SplitLines(ExclusionScan& scan, std::string_view bytes, EndLine&& end_line) {
  using State = ExclusionScan::State;
  auto finish_line = [&] {
    end_line(std::string_view(scan.line));
    scan.line.clear();
  };
  std::size_t i = 0;
  while (i < bytes.size() && !scan.ended) {
    if (scan.state == State::kAfterCr) {
      scan.state = State::kLineStart;
      if (bytes[i] == kLf) {  // the LF of a CR LF line end
        ++i;
        continue;
      }
    }
    // The ordinary characters up to the next line end or byte 26 go in as
    // one run; bytes beyond the room are skipped unread.
    std::size_t end = i;
    while (end < bytes.size() && !kEndsRun[static_cast<unsigned char>(bytes[end])]) ++end;
    if (end > i) {
      scan.state = State::kInLine;
      const std::size_t room = kLineRoom - scan.line.size();
      scan.line.append(bytes.data() + i, std::min(end - i, room));
    }
    if (end == bytes.size()) return;
    if (static_cast<unsigned char>(bytes[end]) == kEndOfFileMark) {
      // The text before the mark still counts as a line.
      if (scan.state == State::kInLine) finish_line();
      scan.ended = true;
      return;
    }
    finish_line();  // a CR or LF ends the line, also an empty one
    scan.state = bytes[end] == kCr ? State::kAfterCr : State::kLineStart;
    i = end + 1;
  }
}

constexpr char32_t kReplacement = 0xFFFD;  // a unit that is no character

// One UTF-16 unit into the scan's UTF-8; a surrogate without its pair
// becomes U+FFFD, which no CP437 name has.
void TakeUtf16Unit(ExclusionScan& scan, char16_t unit) {
  const bool is_high = unit >= 0xD800 && unit < 0xDC00;
  const bool is_low = unit >= 0xDC00 && unit < 0xE000;
  if (scan.high != 0) {
    const char16_t high = scan.high;
    scan.high = 0;
    if (is_low) {
      AppendUtf8(scan.decoded, 0x10000 + ((char32_t{high} - 0xD800) << 10) + (unit - 0xDC00));
      return;
    }
    AppendUtf8(scan.decoded, kReplacement);
  }
  if (is_high) {
    scan.high = unit;
  } else {
    AppendUtf8(scan.decoded, is_low ? kReplacement : char32_t{unit});
  }
}

void DecodeUtf16(ExclusionScan& scan, std::string_view bytes) {
  const bool little = scan.encoding == ExclusionScan::Encoding::kUtf16Le;
  auto unit = [little](unsigned char first, unsigned char second) {
    return static_cast<char16_t>(little ? first | second << 8 : first << 8 | second);
  };
  scan.decoded.clear();
  std::size_t i = 0;
  if (scan.odd_byte >= 0 && !bytes.empty()) {
    TakeUtf16Unit(scan, unit(static_cast<unsigned char>(scan.odd_byte),
                             static_cast<unsigned char>(bytes[0])));
    scan.odd_byte = -1;
    i = 1;
  }
  for (; i + 1 < bytes.size(); i += 2)
    TakeUtf16Unit(scan, unit(static_cast<unsigned char>(bytes[i]),
                             static_cast<unsigned char>(bytes[i + 1])));
  if (i < bytes.size()) scan.odd_byte = static_cast<unsigned char>(bytes[i]);
}

bool IsProperPrefix(std::string_view head, std::string_view mark) {
  return head.size() < mark.size() && mark.starts_with(head);
}

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

// Splits a buffer of the file into lines in the file's encoding: the
// first bytes wait until they show whether a byte-order mark starts the
// file (at_end: no more bytes come).
template <class EndLine>
void ScanLines(ExclusionScan& scan, std::string_view bytes, bool at_end, EndLine&& end_line) {
  using Encoding = ExclusionScan::Encoding;
  if (scan.encoding == Encoding::kUndecided) {
    scan.head.append(bytes);
    const std::string_view head = scan.head;
    if (!at_end && (IsProperPrefix(head, kUtf8Mark) || IsProperPrefix(head, kUtf16LeMark) ||
                    IsProperPrefix(head, kUtf16BeMark)))
      return;
    std::size_t mark = 0;
    scan.encoding = Encoding::kBytes;
    if (head.starts_with(kUtf8Mark)) {
      mark = kUtf8Mark.size();
    } else if (head.starts_with(kUtf16LeMark)) {
      scan.encoding = Encoding::kUtf16Le;
      mark = kUtf16LeMark.size();
    } else if (head.starts_with(kUtf16BeMark)) {
      scan.encoding = Encoding::kUtf16Be;
      mark = kUtf16BeMark.size();
    }
    std::string first;
    first.swap(scan.head);
    ScanLines(scan, std::string_view(first).substr(mark), at_end, end_line);
    return;
  }
  if (scan.encoding == Encoding::kBytes) {
    SplitLines(scan, bytes, end_line);
    return;
  }
  DecodeUtf16(scan, bytes);
  if (at_end && (scan.odd_byte >= 0 || scan.high != 0)) {
    AppendUtf8(scan.decoded, kReplacement);
    scan.odd_byte = -1;
    scan.high = 0;
  }
  SplitLines(scan, scan.decoded, end_line);
}

// At the physical end: a last line without a line end counts too.
template <class EndLine>
void FinishLines(ExclusionScan& scan, EndLine&& end_line) {
  ScanLines(scan, std::string_view(), true, end_line);
  if (!scan.ended && scan.state == ExclusionScan::State::kInLine) {
    end_line(std::string_view(scan.line));
    scan.line.clear();
  }
  scan.ended = true;
}

bool HasHighByte(std::string_view line) {
  for (char c : line)
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  return false;
}

// Whether normalising can change the line: it is valid UTF-8 and holds a
// character from U+0300 on (the combining marks start there; below it
// every character is its own NFC form).  Most lines are settled here,
// without the library.
bool MayNeedComposing(std::string_view line) {
  bool high = false;
  for (std::size_t i = 0; i < line.size();) {
    char32_t cp = 0;
    if (!NextUtf8(line, i, cp)) return false;
    high |= cp >= 0x300;
  }
  return high;
}

// The line's exclusion text, then the text of its CP437 form if it has one.
// The CP437 form is made of the line's NFC form, so a letter typed as a
// base and a combining mark finds the BBS's one character; a line that
// cannot be normalised (cut inside a character, or no UTF-8) is taken as
// it is.
// add_text returns whether the texts after this one are still wanted.
template <class AddText>
void EachExclusionText(std::string_view line, AddText&& add_text) {
  char text[kUserNameMax];
  if (!add_text(std::string_view(text, MakeExclusionText(line, text)))) return;
  if (!HasHighByte(line)) return;
  static thread_local std::string composed;
  std::string_view utf8 = line;
  if (MayNeedComposing(line) && NormalizeToNfc(line, composed)) utf8 = composed;
  char cp437[kUserNameMax];
  if (std::size_t n = Cp437FormOf(utf8, cp437))
    add_text(std::string_view(text, MakeExclusionText(std::string_view(cp437, n), text)));
}

// Reads the open file to its end or its byte 26, each line to on_line;
// false when a read fails (the file holds the failure).
template <class OnLine>
bool ReadLines(DosFile& file, OnLine&& on_line) {
  ExclusionScan scan;
  char buffer[1024];
  while (!scan.ended) {
    std::size_t got = 0;
    if (ReadFile(file, buffer, sizeof buffer, got)) return false;
    if (got == 0) break;
    ScanLines(scan, std::string_view(buffer, got), false, on_line);
  }
  FinishLines(scan, on_line);
  return true;
}

void LoadExclusionFile(ExclusionList& list) {
  list.loaded = true;
  DosFile file;
  if (const DosError code = OpenTextFile(kExcludeFileName, file)) {
    if (code == kDosFileNotFound) return;  // nobody excluded
    // One that is there but cannot be read must not publish the accounts
    // it hides.
    RunError(file.failure, FileStep::kExcludeOpen);
  }

  // Each text goes into the table as its line ends: memory follows the
  // distinct names, not the number of lines (a file of blank lines is one
  // empty text), and no line is copied more than once.
  // No text is longer than its line, so the file's size is room for all
  // of them, taken at once rather than by doubling.
  const std::uint64_t size = OpenFileSize(file);
  list.texts.Reserve(size < SIZE_MAX ? static_cast<std::size_t>(size) : SIZE_MAX);
  auto add = [&list](std::string_view line) {
    // More texts than the table can address: the heap is full.
    EachExclusionText(line, [&list](std::string_view text) {
      if (!list.texts.Insert(text)) RunError(UnnamedFailure(kDosOutOfMemory), FileStep::kMemory);
      return true;
    });
  };
  if (!ReadLines(file, add)) RunError(file.failure, FileStep::kExcludeRead);
  if (CloseFile(file)) RunError(file.failure, FileStep::kExcludeClose);
}


}  // namespace

void ScanExclusionBytes(ExclusionScan& scan, std::string_view bytes,
                        std::vector<std::string>& texts) {
  ScanLines(scan, bytes, false, [&texts](std::string_view line) {
    EachExclusionText(line, [&texts](std::string_view text) {
      texts.emplace_back(text);
      return true;
    });
  });
}

void FinishExclusionScan(ExclusionScan& scan, std::vector<std::string>& texts) {
  FinishLines(scan, [&texts](std::string_view line) {
    EachExclusionText(line, [&texts](std::string_view text) {
      texts.emplace_back(text);
      return true;
    });
  });
}

std::vector<std::string> ExclusionTexts(std::string_view content) {
  ExclusionScan scan;
  std::vector<std::string> texts;
  ScanExclusionBytes(scan, content, texts);
  FinishExclusionScan(scan, texts);
  return texts;
}

void LoadExclusions(ExclusionList& list) {
  if (!list.loaded) LoadExclusionFile(list);
}

void MarkExclusionCandidates(const ExclusionList& list, std::span<const UserRec> records,
                             bool* may_match) {
  bool alt[kUserBufferRecords];
  for (std::size_t at = 0; at < records.size(); at += kUserBufferRecords) {
    const std::size_t n = std::min(records.size() - at, kUserBufferRecords);
    const std::uint8_t* first = records[at].bytes;
    ExclusionTableFilter(list.texts, first + kUserNameOffset, kUserRecSize, n, may_match + at);
    ExclusionTableFilter(list.texts, first + kUserAltNameOffset, kUserRecSize, n, alt);
    for (std::size_t i = 0; i < n; ++i) may_match[at + i] |= alt[i];
  }
}

bool IsExcluded(ExclusionList& list, const UserRec& user) {
  LoadExclusions(list);
  // The names are looked up where the record holds them, with no copy;
  // the 32 bytes a look-up reads lie inside the record.
  static_assert(kUserAltNameOffset + sizeof(ExclusionKey) <= kUserRecSize);
  // Both names are asked, so each line that names the user counts as
  // matched.
  const bool by_name = ExclusionTableMatchName(list.texts, user.bytes + kUserNameOffset);
  const bool by_alt_name = ExclusionTableMatchName(list.texts, user.bytes + kUserAltNameOffset);
  return by_name || by_alt_name;
}

void NoteUnmatchedExclusions(const ExclusionList& list) {
  if (!list.loaded) return;
  // The texts that matched nobody, usually few: each line is looked up
  // among them only.  A line whose text is not among them matched someone,
  // or was not in the file that the list was made of.
  ExclusionTable unmatched;
  ExclusionTableUnmatched(list.texts, unmatched);
  if (unmatched.IsEmpty()) return;
  DosFile file;
  if (OpenTextFile(kExcludeFileName, file)) return;
  std::uint64_t number = 0;
  auto on_line = [&](std::string_view line) {
    ++number;
    // Most lines matched someone: the unmatched table's filter turns them
    // away on the line's bytes, before any text is made.
    const std::string_view head = TrimmedHead(line);
    if (head.empty() || !ExclusionTableMayHoldText(unmatched, head)) return;
    // A line of text here gives texts that are never empty.  The CP437
    // form is made only for a line whose own text matched nobody.
    bool unmatched_only = true;
    EachExclusionText(line, [&](std::string_view text) {
      bool ignored = false;
      unmatched_only &= ExclusionTableFindText(unmatched, text, ignored);
      return unmatched_only;
    });
    if (!unmatched_only) return;
    AddRunNote(std::string(kExcludeFileName) + " line " + std::to_string(number) + " \"" +
               std::string(line) + "\" matches no user");
  };
  ReadLines(file, on_line);
  CloseFile(file);
}
