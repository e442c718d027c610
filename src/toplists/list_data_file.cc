#include "toplists/list_data_file.h"

#include <algorithm>
#include <string>
#include <vector>

#include "files/dos_file.h"
#include "files/run_error.h"
#include "toplists/list_data.h"

namespace {

void CreateData(std::string_view folder, const char* name, OutputFile& out) {
  if (CreateOutput(ComposeName(folder, name), out)) RunError(out.failure, FileStep::kDataCreate);
}

void WriteData(OutputFile& out, const std::string& text) {
  if (WriteOutput(out, text.data(), text.size())) RunError(out.failure, FileStep::kDataWrite);
}

}  // namespace

void WriteListData(std::span<const StatKind> lists, const ConfigRec& config,
                   const ListTables& tables, std::string_view generated) {
  std::vector<DataList> data;
  for (StatKind kind : lists) {
    // A list asked for twice was ranked once: it is shown once.
    if (std::any_of(data.begin(), data.end(), [&](const DataList& d) { return d.kind == kind; }))
      continue;
    data.push_back({kind, OutputBase(kind, config), &TableOf(tables, kind)});
  }
  const std::string json = ListsJson(data, generated);
  const std::string csv = ListsCsv(data, generated);

  // Both are complete before either is renamed over its old file, and a
  // fatal failure before that removes both temporary files (the exit
  // hooks): the old pair stays whole.
  const std::string_view folder = FolderOf(OutputBase(StatKind::Callers, config));
  OutputFile json_out, csv_out;
  CreateData(folder, kListDataJson, json_out);
  CreateData(folder, kListDataCsv, csv_out);
  WriteData(json_out, json);
  WriteData(csv_out, csv);
  if (CommitOutput(json_out)) RunError(json_out.failure, FileStep::kDataCommit);
  if (CommitOutput(csv_out)) RunError(csv_out.failure, FileStep::kDataCommit);
}
