// One full list over a large USERS.DAT: the scan, the exclusion look-ups
// and both bulletins, as a -TOPCALL run does it.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "bbsdata/system_rec.h"
#include "bbsdata/user_file.h"
#include "config/config_rec.h"
#include "console/console.h"
#include "support/memory_console.h"
#include "toplists/list_kinds.h"
#include "toplists/top_table.h"

namespace {

namespace fs = std::filesystem;

// The temporary stream is flushed and closed at the end of its statement, so the file is complete
// before anything reads it back.
void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// An installation in a fresh temporary folder, made the current directory
// for the benchmark's life.
struct BenchInstallation {
  fs::path root;
  // Taken before the constructor body changes directory, so the destructor can go back to it.
  fs::path old_cwd = fs::current_path();
  ConfigRec config{};
  SystemRec system{};

  BenchInstallation(int users, int excluded_lines) {
    std::string tmpl = (fs::temp_directory_path() / "zarn_bench_XXXXXX").string();
    // mkdtemp fills in the six X's in place, so the string has to be writable and holds the real
    // folder name afterwards.
    if (!mkdtemp(tmpl.data())) std::abort();
    root = tmpl;
    std::string data;
    data.reserve(static_cast<std::size_t>(users) * kUserRecSize);
    for (int i = 0; i < users; ++i) {
      std::string rec(kUserRecSize, '\0');
      std::string name = "User " + std::to_string(i);
      // A length byte, then the characters; the rest of the record stays zero.
      rec[kUserNameOffset] = static_cast<char>(name.size());
      std::memcpy(&rec[kUserNameOffset + 1], name.data(), name.size());
      // The product wraps at 32 bits, which scatters the counts over 0 to 9999 in the same way on
      // every run: user 1 gets 5761, user 2 gets 4226.
      std::uint32_t calls = (static_cast<std::uint32_t>(i) * 2654435761u) % 10000;
      std::memcpy(&rec[kCallsOffset], &calls, 4);  // little-endian host
      if (i % 50 == 0) rec[kUserFlagsOffset] = 4;
      data += rec;
    }
    WriteFile(root / "DATA" / "USERS.DAT", data);
    std::string exclude;
    // Names every seventh user, in lower case and indented, unlike the records. With 1000 lines
    // the last is user 6993, so among 1000 users only the first 143 lines name someone.
    for (int i = 0; i < excluded_lines; ++i) exclude += "  user " + std::to_string(i * 7) + "\r\n";
    WriteFile(root / "EXCLUDE.DAT", exclude);
    std::string mid;
    for (int p = 1; p <= 10; ++p) {
      // Place 10 is written as the digit 0, keeping each code at one letter and one digit.
      std::string c = p == 10 ? "0" : std::to_string(p);
      mid += "|U" + c + " |N" + c + " |P" + c + "% |G" + c + "\r\n";
    }
    for (const char* ext : {".ASC", ".ANS"}) {
      WriteFile(root / "TPL" / (std::string("CALL_HDR") + ext), "Top 10 Callers\r\n");
      WriteFile(root / "TPL" / (std::string("CALL_MID") + ext), mid);
      WriteFile(root / "TPL" / (std::string("CALL_FTR") + ext), "--\r\n");
    }
    FillDefaults(config, "TPL\\");
    const std::string data_path = "DATA\\";
    system.bytes[kDataPathOffset] = static_cast<std::uint8_t>(data_path.size());
    std::memcpy(system.bytes + kDataPathOffset + 1, data_path.data(), data_path.size());
    // The DATA and TPL paths above are relative, so they resolve only from here.
    fs::current_path(root);
  }
  ~BenchInstallation() {
    // Leaves the folder before deleting it.
    fs::current_path(old_cwd);
    fs::remove_all(root);
  }
};

void BM_GenerateCallers(benchmark::State& state) {
  StartMemoryConsole("");
  BenchInstallation inst(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  ListTables tables{};
  const StatKind callers[] = {StatKind::Callers};
  for (auto _ : state) {
    GenerateLists(callers, inst.config, inst.system, tables);
    benchmark::DoNotOptimize(tables.of[0].Total);
  }
  // Items are users scanned, so the reported rate is users per second.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
// users, EXCLUDE.DAT lines
BENCHMARK(BM_GenerateCallers)->Args({100000, 0})->Args({100000, 1000})->Args({1000, 1000})
    ->Unit(benchmark::kMillisecond);

}  // namespace
