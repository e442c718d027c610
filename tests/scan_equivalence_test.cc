// The bulletins of `zarn_top` on generated installations, byte for byte
// against bulletins built from a plain per-record scan of the same files:
// one read request of 390 bytes per record with the end test by byte
// position, each user compared with every exclusion text, the ranking
// table filled place by place, one such scan for every list the command
// line asks for, in its order.  So the buffered reader, the filtered
// exclusion look-up, the quick rejection below place 10 and the one scan
// that serves every list change nothing: not the bulletins, nor the
// console lines, the exit status and the fatal line when a run fails.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/escaped_text.h"
#include "base/text.h"
#include "bbsdata/exclusion_list.h"
#include "faults_fixture.h"
#include "files/run_error.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "testkit/generated_installation.h"
#include "toplists/bulletin_file.h"
#include "toplists/top_table.h"

namespace {

struct Kind {
  const char* key;
  const char* out;   // the default output base
  const char* ref;   // the output base of the expected bulletins
  std::int32_t (*field)(const UserRec&);
  const char* switch_text;
  const char* progress;  // the console line up to the output base
};
constexpr Kind kKinds[] = {
    {"CALL", "TOPCALL", "REFCALL", UserCalls, "-TOPCALL",
     "Creating Top 10 Callers     : "},
    {"POST", "TOPPOST", "REFPOST", UserPosts, "-TOPPOST",
     "Creating Top 10 Posters     : "},
    {"UL", "TOPUL", "REFUL", UserUploads, "-TOPUL",
     "Creating Top 10 Uploaders   : "},
    {"DL", "TOPDL", "REFDL", UserDownloads, "-TOPDL",
     "Creating Top 10 Downloaders : "},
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

// The notes a whole run gives for the EXCLUDE.DAT lines (CR LF ended, as
// the generator writes them) whose texts no user that is not flagged has
// as either name, one line each in line order.
std::string PlainExclusionNotes(const std::string& exclude, const std::string& users_path) {
  std::set<std::string> names;
  const int fd = ::open(users_path.c_str(), O_RDONLY);
  EXPECT_GE(fd, 0);
  UserRec user;
  while (::read(fd, user.bytes, kUserRecSize) == static_cast<ssize_t>(kUserRecSize)) {
    if (UserFlags(user) & kUserFlagUnlisted) continue;
    names.insert(UpStr(UserName(user)));
    names.insert(UpStr(UserAltName(user)));
  }
  ::close(fd);
  // No user asked about: EXCLUDE.DAT is not even read.
  if (names.empty()) return "";
  std::string notes;
  int number = 0;
  for (std::size_t at = 0; at < exclude.size();) {
    std::size_t end = exclude.find("\r\n", at);
    if (end == std::string::npos) end = exclude.size();
    const std::string line = exclude.substr(at, end - at);
    at = end + 2;
    ++number;
    bool named = false, matched = false;
    for (const std::string& text : ExclusionTexts(line)) {
      named |= !text.empty();
      matched |= !text.empty() && names.count(text) > 0;
    }
    if (named && !matched)
      notes += "zarn_top: note: EXCLUDE.DAT line " + std::to_string(number) + " \"" + EscapedText(line) +
               "\" matches no user\n";
  }
  return notes;
}

struct Case {
  const char* what;
  testkit::InstallationOptions options;
  bool no_exclude_file = false;
  int remnant = 0;  // bytes of a cut record appended to USERS.DAT
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class ScanEquivalence : public testing::TestWithParam<Case> {};

TEST_P(ScanEquivalence, BulletinsMatchThePlainScan) {
  const Case& c = GetParam();
  TempDir dir;
  const std::filesystem::path root = dir.path();
  testkit::WriteInstallation(root, c.options);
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
    // The message names where the cut record starts, not the file's end.
    const std::string cut_at = std::to_string(c.options.users * static_cast<std::int64_t>(kUserRecSize));
    EXPECT_NE(run.err.find(": damaged record at byte " + cut_at + " (error 100)\n"), std::string::npos)
        << run.err;
    for (const Kind& k : kKinds) EXPECT_FALSE(dir.Exists(std::string(k.out) + ".ASC"));
    return;
  }
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  // The lines that matched nobody, as the threads marked them.
  const std::string notes =
      c.no_exclude_file ? "" : PlainExclusionNotes(dir.Read("EXCLUDE.DAT"), users_path);
  const std::size_t notes_at = run.err.find("zarn_top: note: ");
  EXPECT_EQ(notes_at == std::string::npos ? "" : run.err.substr(notes_at), notes);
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

testkit::InstallationOptions Options(std::int64_t users, int names, std::uint64_t seed) {
  testkit::InstallationOptions o;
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


// The lists a run of one list per scan builds, in its order: for every
// parameter, each switch in table order when "-ALL" stands anywhere or the
// parameter names it.
std::vector<const Kind*> ListsAsked(const std::vector<std::string>& params) {
  bool all = false;
  for (const std::string& p : params) all = all || UpStr(p) == "-ALL";
  std::vector<const Kind*> lists;
  for (const std::string& p : params)
    for (const Kind& k : kKinds)
      if (all || UpStr(p) == k.switch_text) lists.push_back(&k);
  return lists;
}

// The first count progress lines, as standard error shows them; moved, when
// set, writes to moved_base instead of its default output base.
std::string ProgressLines(const std::vector<const Kind*>& lists, std::size_t count,
                          const Kind* moved = nullptr, const std::string& moved_base = "") {
  std::string lines;
  for (std::size_t i = 0; i < count && i < lists.size(); ++i)
    lines += std::string(lists[i]->progress) + (lists[i] == moved ? moved_base : lists[i]->out) +
             ".ASC/ANS\n";
  return lines;
}

bool Asked(const std::vector<const Kind*>& lists, const Kind& k, std::size_t from = 0,
           std::size_t to = SIZE_MAX) {
  for (std::size_t i = from; i < lists.size() && i < to; ++i)
    if (lists[i] == &k) return true;
  return false;
}

// A generated installation and the bulletins the plain scans give for it.
struct Generated {
  TempDir dir;
  std::string users_path;
  std::optional<TextSet> texts;
  std::string notes;  // those of a run that scans

  explicit Generated(const testkit::InstallationOptions& options) {
    testkit::WriteInstallation(dir.path(), options);
    users_path = dir.File("QUORVA/DATA/USERS.DAT");
    const std::vector<std::string> lines = ExclusionTexts(dir.Read("EXCLUDE.DAT"));
    texts.emplace(lines.begin(), lines.end());
    notes = PlainExclusionNotes(dir.Read("EXCLUDE.DAT"), users_path);
  }
  // The expected .ASC and .ANS of a list, beside the run's own.
  void BuildReference(const Kind& k) {
    ConfigRec config{};
    FillDefaults(config, "TEMPLATES\\");
    ScopedChdir in_installation(dir.path());
    std::optional<TopTable> table = PlainScan(users_path, texts, k);
    ASSERT_TRUE(table.has_value());
    for (const char* ext : {".ASC", ".ANS"}) BuildFile(k.ref, k.key, ext, config, *table);
  }
  void ExpectBulletins(const Kind& k) const {
    for (const char* ext : {".ASC", ".ANS"}) {
      const std::string got = dir.Read(std::string(k.out) + ext);
      EXPECT_FALSE(got.empty()) << k.out << ext;
      EXPECT_EQ(got, dir.Read(std::string(k.ref) + ext)) << k.out << ext;
    }
  }
  void ExpectNoBulletins(const Kind& k) const {
    for (const char* ext : {".ASC", ".ANS"})
      EXPECT_FALSE(dir.Exists(std::string(k.out) + ext)) << k.out << ext;
  }
};

// The console lines of a run that ends through the run-time error exit:
// the progress lines, then the one line on standard error that names the
// file that failed.
void ExpectProgressThenReason(const std::string& err, const std::string& progress) {
  const std::string after = AfterBanner(err);
  ASSERT_EQ(after.substr(0, progress.size()), progress) << after;
  const std::string reason = after.substr(progress.size());
  EXPECT_EQ(reason.rfind("zarn_top: cannot ", 0), 0u) << reason;
  EXPECT_EQ(reason.find('\n'), reason.size() - 1) << reason;
}

// The line each parameter that is no switch draws, in their order.
std::string UnknownSwitchLines(const std::vector<std::string>& params) {
  std::string lines;
  for (const std::string& p : params) {
    bool known = UpStr(p) == "-ALL";
    for (const Kind& k : kKinds) known = known || UpStr(p) == k.switch_text;
    if (!known) lines += "Unknown switch \"" + p + "\" ignored.\n";
  }
  return lines;
}

std::string Joined(const std::vector<std::string>& params) {
  std::string text;
  for (const std::string& p : params) text += p + " ";
  return text;
}

// Command lines with several lists, repeated ones, "-ALL" among others, a
// parameter that asks for none: every list once per request, in order,
// each after its progress line; a kind asked for twice has the same
// bulletins, and a kind not asked for has none.
TEST(ScanEquivalence, EveryCommandLineGivesThePerListBulletinsAndLines) {
  testkit::InstallationOptions o = Options(4000, 150, 11);
  o.damaged_every = 97;  // name lengths above 30, counts near the limit
  Generated inst(o);
  for (const Kind& k : kKinds) inst.BuildReference(k);
  const std::vector<std::vector<std::string>> command_lines = {
      {"-TOPPOST", "-TOPCALL"},
      {"-TOPDL", "-TOPDL"},
      {"-topul", "-TopCall", "-TOPUL"},
      {"-TOPCALL", "-ALL"},
      {"-ALL", "-ALL"},
      {"-TOPDL", "-XYZ", "-TOPPOST"},
      {"-XYZ"},
      {"-ALL"},
  };
  for (const std::vector<std::string>& params : command_lines) {
    SCOPED_TRACE(Joined(params));
    for (const Kind& k : kKinds)
      for (const char* ext : {".ASC", ".ANS"})
        std::filesystem::remove(inst.dir.File(std::string(k.out) + ext));
    const std::vector<const Kind*> lists = ListsAsked(params);
    ProgramResult run = RunZarnTop(inst.dir.path(), params);
    const std::string unknown = UnknownSwitchLines(params);
    EXPECT_EQ(run.status, unknown.empty() ? 0 : 1) << run.out;
    EXPECT_EQ(run.out, "");
    // Everything after the banner's closing empty line.
    const std::size_t banner_end = run.err.find("\n\n", 1);
    ASSERT_NE(banner_end, std::string::npos) << run.err;
    const std::string console = run.err.substr(banner_end + 2);
    if (lists.empty()) {  // the usage text follows the unknown switches
      EXPECT_EQ(console.rfind(unknown + "\nUsage: ZARN_TOP.EXE", 0), 0u) << console;
    } else {
      EXPECT_EQ(console, unknown + ProgressLines(lists, lists.size()) + inst.notes);
    }
    for (const Kind& k : kKinds) {
      if (Asked(lists, k)) {
        inst.ExpectBulletins(k);
      } else {
        inst.ExpectNoBulletins(k);
      }
    }
  }
}

// USERS.DAT missing, or ending in a cut record: the fatal line after the
// first list's progress line, whatever the lists, and no bulletin at all.
TEST(ScanEquivalence, FailingUserFileStopsAfterTheFirstProgressLine) {
  struct Failure {
    const char* what;
    int cut_record_bytes;  // 0: USERS.DAT removed
    int code;
    FileStep step;
  };
  const Failure failures[] = {
      {"missing", 0, 2, FileStep::kUsersOpen},
      {"cut record", 200, 100, FileStep::kUsersRead},
  };
  const std::vector<std::vector<std::string>> command_lines = {
      {"-ALL"}, {"-TOPUL", "-TOPCALL"}, {"-TOPDL", "-TOPDL"}, {"-TOPPOST", "-ALL"}};
  for (const Failure& f : failures) {
    Generated inst(Options(1500, 40, 12));
    if (f.cut_record_bytes > 0) {
      inst.dir.Write("QUORVA/DATA/USERS.DAT", inst.dir.Read("QUORVA/DATA/USERS.DAT") +
                                                 std::string(f.cut_record_bytes, 'x'));
      EXPECT_FALSE(PlainScan(inst.users_path, inst.texts, kKinds[0]).has_value());
    } else {
      std::filesystem::remove(inst.users_path);
    }
    for (const std::vector<std::string>& params : command_lines) {
      SCOPED_TRACE(std::string(f.what) + ": " + Joined(params));
      const std::vector<const Kind*> lists = ListsAsked(params);
      ProgramResult run = RunZarnTop(inst.dir.path(), params);
      EXPECT_EQ(run.status, f.code);
      EXPECT_EQ(run.out, RunErrorLine(f.code, f.step));
      ExpectProgressThenReason(run.err, ProgressLines(lists, 1));
      for (const Kind& k : kKinds) inst.ExpectNoBulletins(k);
    }
  }
}

// The disk fills while the second bulletin is written: the lists before
// it are whole, the failing list's progress line is the last line, the
// fatal line follows, the earlier bulletin of that name is kept and no
// temporary file is left behind.
TEST(ScanEquivalence, FullDiskAtTheSecondBulletin) {
  if (!RunningAsRoot()) GTEST_SKIP() << "needs root to mount a small tmpfs";
  struct FullDiskCase {
    const char* what;
    std::vector<std::string> params;
    std::size_t failing_list;  // index into the lists asked
    bool room_for_one_file;    // the disk still takes the first file of that list
  };
  const FullDiskCase cases[] = {
      {"second list of -ALL", {"-ALL"}, 1, false},
      {"second list, repeated switches", {"-TOPUL", "-TOPPOST", "-TOPUL"}, 1, false},
      {"second file of the only list", {"-TOPCALL"}, 0, true},
  };
  for (const FullDiskCase& c : cases) {
    SCOPED_TRACE(c.what);
    Generated inst(Options(2000, 50, 13));
    const std::vector<const Kind*> lists = ListsAsked(c.params);
    const Kind& failing = *lists[c.failing_list];
    for (const Kind* k : lists) inst.BuildReference(*k);
    // The failing list writes into a small disk that holds last night's
    // bulletins.
    SmallDisk disk(inst.dir.File("DISK"));
    if (!disk.ok()) GTEST_SKIP() << "cannot mount a tmpfs";
    ConfigRec config{};
    FillDefaults(config, "TEMPLATES\\");
    config.SysPath.Assign("QUORVA\\");
    const std::string base = std::string("DISK\\") + failing.out;
    if (&failing == &kKinds[0]) config.OutCallers.Assign(base);
    if (&failing == &kKinds[1]) config.OutPosters.Assign(base);
    if (&failing == &kKinds[2]) config.OutUploaders.Assign(base);
    if (&failing == &kKinds[3]) config.OutDownloaders.Assign(base);
    inst.dir.Write("ZARN_TOP.CFG", ConfigBytes(config));
    // With room for one file there is no old .ASC, whose space its
    // replacement would free.
    if (!c.room_for_one_file)
      inst.dir.Write(std::string("DISK/") + failing.out + ".ASC", "old asc");
    inst.dir.Write(std::string("DISK/") + failing.out + ".ANS", "old ans");
    disk.Fill();
    if (c.room_for_one_file) Shell("truncate -s -4096 '" + inst.dir.File("DISK/fill") + "'");

    ProgramResult run = RunZarnTop(inst.dir.path(), c.params);
    EXPECT_EQ(run.status, 101) << run.out;
    EXPECT_TRUE(IsRunErrorLine(run.out, 101)) << run.out;
    ExpectProgressThenReason(run.err, ProgressLines(lists, c.failing_list + 1, &failing, base));
    for (std::size_t i = 0; i < c.failing_list; ++i) inst.ExpectBulletins(*lists[i]);
    for (const Kind& k : kKinds)
      if (!Asked(lists, k, 0, c.failing_list + 1)) inst.ExpectNoBulletins(k);
    // The failing list: its .ASC whole when the disk took it, else last
    // night's; its .ANS last night's.
    EXPECT_EQ(inst.dir.Read(std::string("DISK/") + failing.out + ".ASC"),
              c.room_for_one_file ? inst.dir.Read(std::string(failing.ref) + ".ASC") : "old asc");
    EXPECT_EQ(inst.dir.Read(std::string("DISK/") + failing.out + ".ANS"), "old ans");
    EXPECT_EQ(Listing(inst.dir.File("DISK")),
              std::string(failing.out) + ".ANS " + failing.out + ".ASC fill ");
  }
}

// Runs the program as RunZarnTop does and sends it sig as soon as its
// console (standard error) shows `when`.
ProgramResult RunAndSignal(const std::string& dir, const std::vector<std::string>& args,
                           const std::string& when, int sig) {
  int out_pipe[2], err_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) return {};
  std::vector<std::string> argv_s = {ZarnTopBinary()};
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    const int null_fd = ::open("/dev/null", O_RDONLY);
    dup2(null_fd, 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    if (chdir(dir.c_str()) != 0) _exit(126);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(out_pipe[1]);
  close(err_pipe[1]);
  ProgramResult result;
  bool sent = false;
  int fds[2] = {out_pipe[0], err_pipe[0]};
  while (fds[0] >= 0 || fds[1] >= 0) {
    pollfd polled[2];
    int n = 0;
    for (int fd : fds)
      if (fd >= 0) polled[n++] = {fd, POLLIN, 0};
    if (poll(polled, n, 30000) <= 0) break;
    for (int i = 0; i < n; ++i) {
      if (!polled[i].revents) continue;
      char buf[4096];
      const ssize_t got = read(polled[i].fd, buf, sizeof buf);
      const bool is_out = polled[i].fd == fds[0];
      if (got > 0) {
        (is_out ? result.out : result.err).append(buf, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        close(polled[i].fd);
        fds[is_out ? 0 : 1] = -1;
      }
    }
    if (!sent && result.err.find(when) != std::string::npos) {
      kill(pid, sig);
      sent = true;
    }
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

// Ctrl-Break once the first progress line is out, while USERS.DAT is
// being read: "^C" and status 255 after the progress lines of the lists
// reached; every list before the last one shown is whole, the last one
// shown is whole or not written, no later list is written.
TEST(ScanEquivalence, CtrlBreakDuringTheScan) {
  Generated inst(Options(150000, 500, 14));
  const std::vector<std::string> params = {"-TOPPOST", "-ALL"};
  const std::vector<const Kind*> lists = ListsAsked(params);
  for (const Kind& k : kKinds) inst.BuildReference(k);
  ProgramResult run = RunAndSignal(inst.dir.path(), params, ProgressLines(lists, 1), SIGINT);
  EXPECT_EQ(run.status, 255) << run.out;
  EXPECT_EQ(run.out, "");
  const std::string after = AfterBanner(run.err);
  std::size_t shown = 0;
  for (std::size_t at = after.find("Creating"); at != std::string::npos;
       at = after.find("Creating", at + 1))
    ++shown;
  ASSERT_GE(shown, 1u);
  ASSERT_LE(shown, lists.size());
  EXPECT_EQ(after, ProgressLines(lists, shown) + "^C\n");
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.out);
    if (Asked(lists, k, 0, shown - 1)) {
      inst.ExpectBulletins(k);
    } else if (Asked(lists, k, shown - 1, shown)) {
      for (const char* ext : {".ASC", ".ANS"}) {
        const std::string name = std::string(k.out) + ext;
        if (inst.dir.Exists(name)) {
          EXPECT_EQ(inst.dir.Read(name), inst.dir.Read(std::string(k.ref) + ext)) << name;
        }
      }
    } else {
      inst.ExpectNoBulletins(k);
    }
  }
  EXPECT_EQ(Listing(inst.dir.path()).find(".tmp"), std::string::npos);
}

}  // namespace
