// The parts of a list pass, one by one: offering a user to the ranking
// table, looking a user up in the exclusion texts (one at a time and a
// buffer at a time), and expanding one |-code of a middle template.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/text.h"
#include "bbsdata/exclusion_list.h"
#include "bbsdata/user_file.h"
#include "config/config_rec.h"
#include "testkit/generated_installation.h"
#include "toplists/template_codes.h"
#include "toplists/template_source.h"
#include "toplists/top_table.h"

namespace {

// One reader buffer's worth of generated users, the first index given.
std::vector<UserRec> GeneratedUsers(const testkit::InstallationOptions& o, std::int64_t first,
                                    std::size_t count) {
  std::vector<UserRec> users(count);
  for (std::size_t i = 0; i < count; ++i) {
    const auto index = first + static_cast<std::int64_t>(i);
    testkit::UserRecordBytes(testkit::MakeUser(o, index), index, users[i].bytes);
  }
  return users;
}

// The exclusion texts of a generated EXCLUDE.DAT, as a list already read.
ExclusionList GeneratedExclusions(const testkit::InstallationOptions& o) {
  ExclusionList list;
  list.loaded = true;
  for (const std::string& text : ExclusionTexts(testkit::ExcludeBytes(o))) list.texts.Insert(text);
  return list;
}

// range(0): 0 realistic counts, 1 counts of 0 to 3 (ties move entries on
// nearly every offer).
void BM_InsertTop(benchmark::State& state) {
  testkit::InstallationOptions o;
  o.tie_heavy = state.range(0) == 1;
  const std::vector<UserRec> users = GeneratedUsers(o, 0, 4096);
  TopTable table{};
  ResetTable(table);
  std::size_t i = 0;
  for (auto _ : state) {
    const UserRec& u = users[i++ % users.size()];
    InsertTop(table, UserName(u), UserCalls(u));
    benchmark::DoNotOptimize(table);
  }
}
BENCHMARK(BM_InsertTop)->Arg(0)->Arg(1);

// range(0): exclusion names.  Users of a million-user installation, most
// of them named by no line.
void BM_IsExcluded(benchmark::State& state) {
  testkit::InstallationOptions o;
  o.users = 1000000;
  o.exclude_names = static_cast<int>(state.range(0));
  ExclusionList list = GeneratedExclusions(o);
  const std::vector<UserRec> users = GeneratedUsers(o, 0, kUserBufferRecords);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(IsExcluded(list, users[i++ % users.size()]));
  }
}
BENCHMARK(BM_IsExcluded)->Arg(1)->Arg(1000)->Arg(10000);

// The buffer at a time form the scan uses; items are users.
void BM_MarkExclusionCandidates(benchmark::State& state) {
  testkit::InstallationOptions o;
  o.users = 1000000;
  o.exclude_names = static_cast<int>(state.range(0));
  ExclusionList list = GeneratedExclusions(o);
  const std::vector<UserRec> users = GeneratedUsers(o, 0, kUserBufferRecords);
  bool may_match[kUserBufferRecords];
  for (auto _ : state) {
    MarkExclusionCandidates(list, users, may_match);
    benchmark::DoNotOptimize(may_match);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(users.size()));
}
BENCHMARK(BM_MarkExclusionCandidates)->Arg(1000)->Arg(10000);

// Reading EXCLUDE.DAT, as every list does once: range(0) names, in a
// temporary folder made the current directory.
void BM_LoadExclusions(benchmark::State& state) {
  testkit::InstallationOptions o;
  o.users = 1000000;
  o.exclude_names = static_cast<int>(state.range(0));
  const std::filesystem::path old_cwd = std::filesystem::current_path();
  std::string dir = (std::filesystem::temp_directory_path() / "zarn_bench_XXXXXX").string();
  if (!mkdtemp(dir.data())) std::abort();
  testkit::WriteFileBytes(std::filesystem::path(dir) / kExcludeFileName, testkit::ExcludeBytes(o));
  std::filesystem::current_path(dir);
  for (auto _ : state) {
    ExclusionList list;
    LoadExclusions(list);
    benchmark::DoNotOptimize(list.texts.Count());
  }
  std::filesystem::current_path(old_cwd);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LoadExclusions)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// range(0): the code letter, as a character.
void BM_ExpandCode(benchmark::State& state) {
  const std::string code = std::string(1, static_cast<char>(state.range(0))) + "3";
  ConfigRec config{};
  FillDefaults(config, "");
  TopTable table{};
  ResetTable(table);
  InsertTop(table, "Marta Zarnecki", 8420);
  InsertTop(table, "Daniel Okafor", 5275);
  InsertTop(table, "Helen Rossi", 3117);
  table.Total = 123456;
  TemplateSource source = MemoryTemplate(code);
  for (auto _ : state) {
    source.pos = 0;  // the code read afresh, with no allocation
    benchmark::DoNotOptimize(ExpandCode(source, table, config));
  }
}
BENCHMARK(BM_ExpandCode)->Arg('U')->Arg('N')->Arg('P')->Arg('G');

}  // namespace
