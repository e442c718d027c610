// The bulletins of `zarn_top -ALL` on generated installations, byte for byte
// against bulletins built from a plain per-record scan of the same files:
// one read request of 390 bytes per record with the end test by byte
// position, each user compared with every exclusion text, the ranking
// table filled place by place.  So the buffered reader, the filtered
// exclusion look-up and the quick rejection below place 10 change nothing.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "../bench/bench_installation.h"
#include "base/text.h"
#include "bbsdata/exclusion_list.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "toplists/bulletin_file.h"
#include "toplists/top_table.h"

namespace {

struct Kind {
  const char* key;
  const char* out;   // the default output base
  const char* ref;   // the output base of the expected bulletins
  std::int32_t (*field)(const UserRec&);
};
constexpr Kind kKinds[] = {
    {"CALL", "TOPCALL", "REFCALL", UserCalls},
    {"POST", "TOPPOST", "REFPOST", UserPosts},
    {"UL", "TOPUL", "REFUL", UserUploads},
    {"DL", "TOPDL", "REFDL", UserDownloads},
};

// The table's rule, place by place: the first place whose count is at
// most the value takes the user, the places below move down.
void PlainInsert(TopTable& t, std::string_view name, std::int32_t value) {
  int place = 0;
  while (place < 10 && !(t.places[place].count <= value)) ++place;
  if (place == 10) return;
  for (int i = 9; i > place; --i) t.places[i] = t.places[i - 1];
  t.places[place].name.Assign(name.substr(0, 30));
  t.places[place].count = value;
}

// The texts of EXCLUDE.DAT as one ordered set: a user is excluded when
// UpStr of either name, taken whole, is one of them.
using TextSet = std::set<std::string>;

bool PlainExcluded(const TextSet& texts, const UserRec& user) {
  return texts.count(UpStr(UserName(user))) > 0 || texts.count(UpStr(UserAltName(user))) > 0;
}

// One list over USERS.DAT, a record per read request; nullopt when a read
// gets fewer than 390 bytes (the run-time error 100).
std::optional<TopTable> PlainScan(const std::string& users_path,
                                  const std::optional<TextSet>& texts,
                                  const Kind& kind) {
  TopTable table{};
  ResetTable(table);
  int fd = ::open(users_path.c_str(), O_RDONLY);
  EXPECT_GE(fd, 0);
  for (;;) {
    struct stat st;
    ::fstat(fd, &st);
    if (::lseek(fd, 0, SEEK_CUR) >= st.st_size) break;
    UserRec user;
    std::size_t got = 0;
    while (got < kUserRecSize) {
      ssize_t n = ::read(fd, user.bytes + got, kUserRecSize - got);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    if (got < kUserRecSize) {
      ::close(fd);
      return std::nullopt;
    }
    if (UserFlags(user) & kUserFlagUnlisted) continue;
    if (texts && PlainExcluded(*texts, user)) continue;
    const std::int32_t value = kind.field(user);
    table.Total = static_cast<std::int32_t>(static_cast<std::uint32_t>(table.Total) +
                                            static_cast<std::uint32_t>(value));
    PlainInsert(table, UserName(user), value);
  }
  ::close(fd);
  return table;
}

struct Case {
  const char* what;
  bench::InstallationOptions options;
  bool no_exclude_file = false;
  int remnant = 0;  // bytes of a cut record appended to USERS.DAT
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class ScanEquivalence : public testing::TestWithParam<Case> {};

TEST_P(ScanEquivalence, BulletinsMatchThePlainScan) {
  const Case& c = GetParam();
  TempDir dir;
  const std::filesystem::path root = dir.path();
  bench::WriteInstallation(root, c.options);
  const std::string users_path = (root / "QUORVA" / "DATA" / "USERS.DAT").string();
  if (c.remnant > 0) {
    std::string bytes = dir.Read("QUORVA/DATA/USERS.DAT");
    dir.Write("QUORVA/DATA/USERS.DAT", bytes + std::string(static_cast<std::size_t>(c.remnant), 'x'));
  }
  std::optional<TextSet> texts;
  if (c.no_exclude_file) {
    std::filesystem::remove(root / "EXCLUDE.DAT");
  } else {
    const std::vector<std::string> lines = ExclusionTexts(dir.Read("EXCLUDE.DAT"));
    texts.emplace(lines.begin(), lines.end());
  }

  ProgramResult run = RunZarnTop(dir.path(), {"-ALL"});

  if (c.remnant > 0) {
    // Every whole record is scanned, then the remnant is fatal: the first
    // list writes no bulletin and no later list is built.
    EXPECT_FALSE(PlainScan(users_path, texts, kKinds[0]).has_value());
    EXPECT_EQ(run.status, 100) << run.err;
    for (const Kind& k : kKinds) EXPECT_FALSE(dir.Exists(std::string(k.out) + ".ASC"));
    return;
  }
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  ConfigRec config{};
  FillDefaults(config, "TEMPLATES\\");
  ScopedChdir in_installation(dir.path());
  for (const Kind& k : kKinds) {
    std::optional<TopTable> table = PlainScan(users_path, texts, k);
    ASSERT_TRUE(table.has_value());
    for (const char* ext : {".ASC", ".ANS"}) {
      BuildFile(k.ref, k.key, ext, config, *table);
      const std::string got = dir.Read(std::string(k.out) + ext);
      ASSERT_FALSE(got.empty()) << k.out << ext;
      EXPECT_EQ(got, dir.Read(std::string(k.ref) + ext)) << k.out << ext;
    }
  }
}

bench::InstallationOptions Options(std::int64_t users, int names, std::uint64_t seed) {
  bench::InstallationOptions o;
  o.users = users;
  o.exclude_names = names;
  o.seed = seed;
  return o;
}

Case Realistic() { return {"realistic", Options(30000, 2000, 1)}; }
Case TieHeavy() {
  // Counts of 0 to 3 only, damaged lengths, counts near the 32-bit limit
  // (Total wraps): the ties decide nearly every place.
  Case c{"ties_and_damage", Options(20000, 300, 2)};
  c.options.tie_heavy = true;
  c.options.damaged_every = 400;
  return c;
}
Case BlankLine() {
  // The empty last line excludes everyone without a second name.
  Case c{"blank_exclude_line", Options(5000, 50, 3)};
  c.options.blank_exclude_line = true;
  return c;
}
Case Few() { return {"fewer_than_ten_users", Options(7, 3, 4)}; }
Case NoExcludeFile() { return {"no_exclude_file", Options(12000, 0, 5), true}; }
// Around the reader's buffer of 336 records.
Case Users(const char* what, std::int64_t n) { return {what, Options(n, 20, 6)}; }
Case Remnant(const char* what, std::int64_t n, int bytes) {
  return {what, Options(n, 20, 7), false, bytes};
}

INSTANTIATE_TEST_SUITE_P(
    Generated, ScanEquivalence,
    testing::Values(Realistic(), TieHeavy(), BlankLine(), Few(), NoExcludeFile(),
                    Users("one_buffer_less_one", 335), Users("one_buffer", 336),
                    Users("one_buffer_and_one", 337), Users("empty_file", 0),
                    Remnant("remnant_inside_a_buffer", 500, 389),
                    Remnant("remnant_after_full_buffers", 672, 1),
                    Remnant("remnant_only", 0, 100)),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.what); });

}  // namespace
