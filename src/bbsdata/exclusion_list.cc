#include "bbsdata/exclusion_list.h"

#include <algorithm>

#include "console/text.h"
#include "platform/dos_file.h"
#include "platform/run_error.h"

namespace {

constexpr char kCr = 13;
constexpr char kLf = 10;
constexpr char kEndOfText = 26;

// The line's first 30 characters lose trailing, then leading spaces, then
// go to upper case.
std::string ExclusionText(std::string_view line) {
  // In one string, as UpStr(TrimLeading(TrimTrailing(line))) gives it:
  // a file of ten thousand names is read for every list.
  std::size_t end = line.size();
  while (end > 0 && line[end - 1] == ' ') --end;
  std::size_t begin = 0;
  while (begin < end && line[begin] == ' ') ++begin;
  std::string text(line.substr(begin, end - begin));
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

void EndLine(ExclusionScan& scan, std::vector<std::string>& texts) {
  texts.push_back(ExclusionText(scan.line));
  scan.line.clear();
}

void LoadExclusionFile(ExclusionList& list) {
  list.loaded = true;
  DosFile file;
  if (OpenTextFile(kExcludeFileName, file) != 0) return;  // nobody excluded

  ExclusionScan scan;
  std::vector<std::string> texts;
  char buffer[1024];
  while (!scan.ended) {
    std::size_t got = 0;
    if (int code = ReadFile(file, buffer, sizeof buffer, got))
      RunError(code, FileStep::kExcludeRead);
    if (got == 0) break;
    ScanExclusionBytes(scan, std::string_view(buffer, got), texts);
    // Into the set buffer by buffer: memory follows the distinct names,
    // not the number of lines (a file of blank lines is one empty text).
    for (const std::string& text : texts) list.texts.insert(text);
    texts.clear();
  }
  FinishExclusionScan(scan, texts);
  if (int code = CloseFile(file)) RunError(code, FileStep::kExcludeClose);
  for (const std::string& text : texts) list.texts.insert(text);
}

}  // namespace

void ScanExclusionBytes(ExclusionScan& scan, std::string_view bytes,
                        std::vector<std::string>& texts) {
  using State = ExclusionScan::State;
  std::size_t i = 0;
  while (i < bytes.size() && !scan.ended) {
    if (scan.state == State::kAfterCr) {
      scan.state = State::kLineStart;
      if (bytes[i] == kLf) {  // the LF of a CR LF line end
        ++i;
        continue;
      }
    }
    // The ordinary characters up to the next CR or byte 26 go in as one
    // run; characters beyond the 30th are skipped unread.
    std::size_t end = i;
    while (end < bytes.size() && bytes[end] != kCr && bytes[end] != kEndOfText) ++end;
    if (end > i) {
      scan.state = State::kInLine;
      const std::size_t room = kExclusionTextMax - scan.line.size();
      scan.line.append(bytes.data() + i, std::min(end - i, room));
    }
    if (end == bytes.size()) return;
    if (bytes[end] == kEndOfText) {
      // The text before the mark still counts as a line.
      if (scan.state == State::kInLine) EndLine(scan, texts);
      scan.ended = true;
      return;
    }
    EndLine(scan, texts);  // a CR ends the line, also an empty one
    scan.state = State::kAfterCr;
    i = end + 1;
  }
}

void FinishExclusionScan(ExclusionScan& scan, std::vector<std::string>& texts) {
  if (!scan.ended && scan.state == ExclusionScan::State::kInLine)
    EndLine(scan, texts);
  scan.ended = true;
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
