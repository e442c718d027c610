#include "process/run_notes.h"

#include <algorithm>

#include "process/standard_streams.h"

namespace {

std::vector<std::string> g_notes;

}  // namespace

void AddRunNote(std::string text) { g_notes.push_back(std::move(text)); }

void AddRunNoteOnce(std::string text) {
  if (std::find(g_notes.begin(), g_notes.end(), text) == g_notes.end())
    g_notes.push_back(std::move(text));
}

const std::vector<std::string>& RunNotes() { return g_notes; }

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
