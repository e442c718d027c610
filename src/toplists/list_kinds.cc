#include "toplists/list_kinds.h"

#include <string>
#include <string_view>

#include "console/console.h"
#include "process/run_notes.h"
#include "toplists/bulletin_file.h"
#include "toplists/user_scan.h"

namespace {

constexpr std::size_t KindIndex(StatKind kind) { return static_cast<std::size_t>(kind) - 1; }

// What differs between the four lists.
struct ListKind {
  ShortStr<50> ConfigRec::*output_base;
  const char* key;
  const char* progress;  // 30 characters, ":" in column 29
};

const ListKind& KindRow(StatKind kind) {
  static const ListKind kRows[] = {
      {&ConfigRec::OutCallers, "CALL", "Creating Top 10 Callers     : "},
      {&ConfigRec::OutPosters, "POST", "Creating Top 10 Posters     : "},
      {&ConfigRec::OutUploaders, "UL", "Creating Top 10 Uploaders   : "},
      {&ConfigRec::OutDownloaders, "DL", "Creating Top 10 Downloaders : "},
  };
  return kRows[KindIndex(kind)];
}

void WriteProgressLine(StatKind kind, const ConfigRec& config) {
  const ListKind& row = KindRow(kind);
  WriteText(std::string(row.progress) + (config.*row.output_base).Str() + ".ASC/ANS");
  WriteLine();
}

void WriteBulletins(StatKind kind, const ConfigRec& config, const TopTable& table) {
  const ListKind& row = KindRow(kind);
  const std::string output_base = (config.*row.output_base).Str();
  BuildFile(output_base, row.key, ".ASC", config, table);
  BuildFile(output_base, row.key, ".ANS", config, table);
}

}  // namespace

std::string_view ListTitle(StatKind kind) {
  // "Creating Top 10 Callers     : " without its verb and its padding.
  std::string_view title = KindRow(kind).progress;
  title.remove_prefix(std::string_view("Creating ").size());
  return title.substr(0, title.find_last_not_of(" :") + 1);
}

std::string_view OutputBase(StatKind kind, const ConfigRec& config) {
  return (config.*KindRow(kind).output_base).View();
}

void GenerateLists(std::span<const StatKind> lists, const ConfigRec& config,
                   const SystemRec& system, ListTables& tables) {
  if (lists.empty()) return;
  KindSet kinds = 0;
  for (StatKind kind : lists) kinds |= KindBit(kind);

  WriteProgressLine(lists[0], config);
  // The whole scan comes before any output file is touched, so a failing
  // USERS.DAT leaves every bulletin as it was.
  ScanUsers(kinds, system, tables);

  for (std::size_t i = 0; i < lists.size(); ++i) {
    if (i > 0) WriteProgressLine(lists[i], config);
    WriteBulletins(lists[i], config, TableOf(tables, lists[i]));
  }
  // The notes of the scan and the bulletins, after the last console line.
  WriteRunNotes();
}
