#include "process/run_notes.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/escaped_text.h"
#include "process/standard_streams.h"

namespace {

std::vector<std::string> g_notes;

}  // namespace

void AddRunNote(std::string_view text) { g_notes.push_back(EscapedText(text)); }

void AddRunNoteOnce(std::string_view text) {
  std::string note = EscapedText(text);
  if (std::find(g_notes.begin(), g_notes.end(), note) == g_notes.end())
    g_notes.push_back(std::move(note));
}

void WriteRunNotes() {
  // Written in large pieces: an EXCLUDE.DAT of many stale names gives many
  // lines, and one write each would cost more than the scan.
  std::string out;
  for (const std::string& note : g_notes) {
    out += "zarn_top: note: ";
    out += note;
    out += kStandardErrorLineEnd;  // CR LF on Windows, as every line there
    if (out.size() >= 64 * 1024) {
      WriteStandardError(out.data(), out.size());
      out.clear();
    }
  }
  if (!out.empty()) WriteStandardError(out.data(), out.size());
  g_notes.clear();
}
