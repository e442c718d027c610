#include "bbsdata/exclusion_list.h"

#include <algorithm>
#include <cstdint>

#include "base/cp437.h"
#include "base/dos_text.h"
#include "base/text.h"
#include "platform/dos_error.h"
#include "platform/dos_file.h"
#include "platform/run_error.h"

namespace {

constexpr char kCr = 13;
constexpr char kLf = 10;

// The line's first 30 bytes lose trailing, then leading spaces, then
// go to upper case, into out,
// which has room for 30; the text's length is returned.
std::size_t MakeExclusionText(std::string_view line, char* out) {
  std::size_t end = std::min(line.size(), kUserNameMax);
  while (end > 0 && line[end - 1] == ' ') --end;
  std::size_t begin = 0;
  while (begin < end && line[begin] == ' ') ++begin;
  for (std::size_t i = begin; i < end; ++i) {
    const char c = line[i];
    out[i - begin] = UpCase(c);
  }
  return end - begin;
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
template <class EndLine>
void ScanLines(ExclusionScan& scan, std::string_view bytes, EndLine&& end_line) {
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
    while (end < bytes.size() && bytes[end] != kCr && bytes[end] != kLf &&
           static_cast<unsigned char>(bytes[end]) != kEndOfFileMark)
      ++end;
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

// At the physical end: a last line without a line end counts too.
template <class EndLine>
void FinishLines(ExclusionScan& scan, EndLine&& end_line) {
  if (!scan.ended && scan.state == ExclusionScan::State::kInLine) {
    end_line(std::string_view(scan.line));
    scan.line.clear();
  }
  scan.ended = true;
}

// The line's exclusion text, then the text of its CP437 form if it has one.
template <class AddText>
void EachExclusionText(std::string_view line, AddText&& add_text) {
  char text[kUserNameMax];
  add_text(std::string_view(text, MakeExclusionText(line, text)));
  char cp437[kUserNameMax];
  if (std::size_t n = Cp437FormOf(line, cp437))
    add_text(std::string_view(text, MakeExclusionText(std::string_view(cp437, n), text)));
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
  list.texts.reserve(size < SIZE_MAX ? static_cast<std::size_t>(size) : SIZE_MAX);
  auto add = [&list](std::string_view line) {
    // More texts than the table can address: the heap is full.
    EachExclusionText(line, [&list](std::string_view text) {
      if (!list.texts.insert(text)) RunError(UnnamedFailure(kDosOutOfMemory), FileStep::kMemory);
    });
  };
  ExclusionScan scan;
  char buffer[1024];
  while (!scan.ended) {
    std::size_t got = 0;
    if (ReadFile(file, buffer, sizeof buffer, got)) RunError(file.failure, FileStep::kExcludeRead);
    if (got == 0) break;
    ScanLines(scan, std::string_view(buffer, got), add);
  }
  FinishLines(scan, add);
  if (CloseFile(file)) RunError(file.failure, FileStep::kExcludeClose);
}

}  // namespace

void ScanExclusionBytes(ExclusionScan& scan, std::string_view bytes,
                        std::vector<std::string>& texts) {
  ScanLines(scan, bytes, [&texts](std::string_view line) {
    EachExclusionText(line, [&texts](std::string_view text) { texts.emplace_back(text); });
  });
}

void FinishExclusionScan(ExclusionScan& scan, std::vector<std::string>& texts) {
  FinishLines(scan, [&texts](std::string_view line) {
    EachExclusionText(line, [&texts](std::string_view text) { texts.emplace_back(text); });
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
  return ExclusionTableHasName(list.texts, user.bytes + kUserNameOffset) ||
         ExclusionTableHasName(list.texts, user.bytes + kUserAltNameOffset);
}
