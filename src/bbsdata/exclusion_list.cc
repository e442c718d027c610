#include "bbsdata/exclusion_list.h"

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
  return UpStr(TrimLeading(TrimTrailing(line)));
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
    list.texts.insert(texts.begin(), texts.end());
    texts.clear();
  }
  FinishExclusionScan(scan, texts);
  if (int code = CloseFile(file)) RunError(code, FileStep::kExcludeClose);
  list.texts.insert(texts.begin(), texts.end());
}

}  // namespace

void ScanExclusionBytes(ExclusionScan& scan, std::string_view bytes,
                        std::vector<std::string>& texts) {
  using State = ExclusionScan::State;
  for (char b : bytes) {
    if (scan.ended) return;
    if (scan.state == State::kAfterCr) {
      scan.state = State::kLineStart;
      if (b == kLf) continue;  // the LF of a CR LF line end
    }
    if (b == kEndOfText) {
      // The text before the mark still counts as a line.
      if (scan.state == State::kInLine) EndLine(scan, texts);
      scan.ended = true;
      return;
    }
    scan.state = State::kInLine;
    if (b == kCr) {
      EndLine(scan, texts);
      scan.state = State::kAfterCr;
    } else if (scan.line.size() < kExclusionTextMax) {
      scan.line.push_back(b);
    }  // characters beyond the 30th are skipped unread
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

bool IsExcluded(ExclusionList& list, const UserRec& user) {
  if (!list.loaded) LoadExclusionFile(list);
  if (list.texts.empty()) return false;
  // An exclusion text has at most 30 characters, so a longer name (only a
  // damaged length byte gives one) can never match.
  auto matches = [&list](std::string_view name) {
    if (name.size() > kExclusionTextMax) return false;
    char upper[kExclusionTextMax];
    for (std::size_t i = 0; i < name.size(); ++i)
      upper[i] = name[i] >= 'a' && name[i] <= 'z' ? static_cast<char>(name[i] - 'a' + 'A') : name[i];
    return list.texts.find(std::string_view(upper, name.size())) != list.texts.end();
  };
  return matches(UserName(user)) || matches(UserAltName(user));
}
