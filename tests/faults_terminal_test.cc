// The terminal after every way an interactive run can end: the program on
// a pseudo-terminal of its own, at the configuration screen, ended by Q,
// Ctrl-C, SIGTERM, SIGHUP or a save that fails on a full disk; the
// terminal's modes (stty -g) must be what they were before it started.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "faults_fixture.h"
#include "support/child_process.h"

namespace {

std::string SttyG(const std::string& device) {
  std::string out;
  if (FILE* p = popen(("stty -g -F '" + device + "' 2>/dev/null").c_str(), "r")) {
    char buf[512];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// zarn_top (-CONFIG unless other arguments are given) in dir, on a new
// pseudo-terminal that is its controlling terminal; standard output goes
// to a pipe.  prefix is put before the program (a shell that sets a
// limit).  No core files are written.
class PtyRun {
 public:
  explicit PtyRun(const std::string& dir, std::vector<std::string> args = {"-CONFIG"},
                  std::vector<std::string> prefix = {}) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    slave_ = ptsname(master_);
    // Held open here, so the terminal outlives the program and its modes
    // can be read afterwards.
    slave_fd_ = open(slave_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_fd_ < 0) return;
    winsize size{25, 80, 0, 0};
    ioctl(slave_fd_, TIOCSWINSZ, &size);
    before_ = SttyG(slave_);
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = StartChild([&] {
      setsid();
      int tty = open(slave_.c_str(), O_RDWR);  // becomes the controlling terminal
      if (tty < 0) return 120;
      dup2(tty, 0);
      dup2(tty, 2);
      dup2(out[1], 1);
      if (chdir(dir.c_str()) != 0) return 121;
      const rlimit no_core{0, 0};
      setrlimit(RLIMIT_CORE, &no_core);
      prefix.push_back(ZarnTopBinary());
      prefix.insert(prefix.end(), args.begin(), args.end());
      std::vector<char*> argv;
      for (std::string& a : prefix) argv.push_back(a.data());
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      return 122;
    });
    close(out[1]);
    out_ = out[0];
  }
  ~PtyRun() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    for (int fd : {master_, slave_fd_, out_})
      if (fd >= 0) close(fd);
  }
  bool ok() const { return pid_ > 0 && !before_.empty(); }
  pid_t pid() const { return pid_; }
  const std::string& before() const { return before_; }
  std::string Modes() const { return SttyG(slave_); }
  void Type(const std::string& bytes) const {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Reads what the program shows until needle appears (from that offset
  // of what it showed on); false after 10 s.
  bool WaitForText(const std::string& needle, std::size_t from = 0) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (shown_.find(needle, from) == std::string::npos) {
      if (std::chrono::steady_clock::now() > end) return false;
      Drain(50);
    }
    return true;
  }
  // Waits for the end of the program; its exit status, or -1.
  int WaitForExit() {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        Drain(0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      Drain(20);
    }
    return -1;
  }
  // The program's standard output (after it ended).
  std::string Out() const {
    std::string got;
    char buf[256];
    ssize_t n;
    while ((n = read(out_, buf, sizeof buf)) > 0) got.append(buf, static_cast<std::size_t>(n));
    return got;
  }
  const std::string& Shown() const { return shown_; }
  // The terminal window gets a new size (the program gets SIGWINCH).
  void Resize(int columns, int rows) const {
    winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0, 0};
    ASSERT_EQ(ioctl(master_, TIOCSWINSZ, &size), 0);
  }
  // Collects what the program shows for that long.
  void Pause(int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) Drain(20);
  }
  // The terminal goes away, as when the link drops.
  void HangUp() {
    close(master_);
    master_ = -1;
  }

 private:
  void Drain(int timeout_ms) {
    if (master_ < 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms));
      return;
    }
    pollfd p{master_, POLLIN, 0};
    while (poll(&p, 1, timeout_ms) > 0 && (p.revents & POLLIN)) {
      char buf[4096];
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      shown_.append(buf, static_cast<std::size_t>(n));
      timeout_ms = 0;
    }
  }
  int master_ = -1, slave_fd_ = -1, out_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  std::string slave_, before_, shown_;
};

// The status of SIGRTMIN + 3, whose number is known only at run time.
constexpr int kRealTimeStatus = -1;

struct EndCase {
  const char* what;
  void (*end)(PtyRun&);
  int status;
  bool full_disk;
};

// The first bytes of a key; the program then waits for its rest (up to
// 200 ms), which is when the signal comes.
void StartAKey(PtyRun& run, const std::string& bytes) {
  run.Type(bytes);
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
}

const EndCase kEnds[] = {
    {"Q saves", [](PtyRun& run) { run.Type("q"); }, 0, false},
    {"Ctrl-C", [](PtyRun& run) { run.Type("\x03"); }, 255, false},
    {"SIGTERM", [](PtyRun& run) { kill(run.pid(), SIGTERM); }, 255, false},
    {"SIGHUP", [](PtyRun& run) { kill(run.pid(), SIGHUP); }, 255, false},
    // A break inside an unfinished key ends the run then, not at the next key.
    {"C3 then Ctrl-C", [](PtyRun& run) { StartAKey(run, "\xC3"); run.Type("\x03"); }, 255, false},
    {"F0 9F 98 then SIGTERM",
     [](PtyRun& run) { StartAKey(run, "\xF0\x9F\x98"); kill(run.pid(), SIGTERM); }, 255, false},
    {"ESC [ then SIGHUP",
     [](PtyRun& run) { StartAKey(run, "\x1b["); kill(run.pid(), SIGHUP); }, 255, false},
    {"save fails on a full disk", [](PtyRun& run) { run.Type("q"); }, 101, true},
    // Every other signal that ends the program puts the terminal back first.
#define ZARN_ENDING_SIGNAL(sig) \
  {#sig, [](PtyRun& run) { kill(run.pid(), sig); }, 128 + sig, false}
    ZARN_ENDING_SIGNAL(SIGQUIT),   ZARN_ENDING_SIGNAL(SIGUSR1), ZARN_ENDING_SIGNAL(SIGUSR2),
    ZARN_ENDING_SIGNAL(SIGALRM),   ZARN_ENDING_SIGNAL(SIGXCPU), ZARN_ENDING_SIGNAL(SIGVTALRM),
    ZARN_ENDING_SIGNAL(SIGPROF),   ZARN_ENDING_SIGNAL(SIGTRAP), ZARN_ENDING_SIGNAL(SIGSYS),
    ZARN_ENDING_SIGNAL(SIGABRT),   ZARN_ENDING_SIGNAL(SIGSEGV),
#ifdef SIGPWR
    ZARN_ENDING_SIGNAL(SIGPWR),
#endif
#ifdef SIGSTKFLT
    ZARN_ENDING_SIGNAL(SIGSTKFLT),
#endif
    {"SIGRTMIN + 3", [](PtyRun& run) { kill(run.pid(), SIGRTMIN + 3); }, kRealTimeStatus, false},
#undef ZARN_ENDING_SIGNAL
};

TEST(FaultsTerminal, ModesComeBackAfterEveryEndOfTheScreen) {
  for (const EndCase& c : kEnds) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::string run_dir = dir.path();
    std::optional<SmallDisk> disk;
    if (c.full_disk) {
      disk.emplace(dir.File("disk"));
      if (!disk->ok()) {
        std::cout << "[  SKIPPED ] " << c.what << ": needs root and a tmpfs mount\n";
        continue;
      }
      run_dir = dir.File("disk");
    }
    const std::string cfg = ConfigBytes(FixtureConfig("BBS\\", "TPL\\"));
    dir.Write(run_dir == dir.path() ? "ZARN_TOP.CFG" : "disk/ZARN_TOP.CFG", cfg);
    if (c.full_disk) disk->Fill();

    PtyRun run(run_dir);
    if (!run.ok()) GTEST_SKIP() << "no pseudo-terminal available";
    ASSERT_TRUE(run.WaitForText("Quit): ")) << run.Shown();
    // At the prompt the terminal is in key mode, so the modes differ.
    EXPECT_NE(run.Modes(), run.before());
    c.end(run);
    int status = run.WaitForExit();
    if (status == -1) {
      // Its standard output would never end: the next case.
      ADD_FAILURE() << "still waiting for a key";
      continue;
    }
    const int expected = c.status == kRealTimeStatus ? 128 + SIGRTMIN + 3 : c.status;
    EXPECT_EQ(status, expected) << run.Shown();
    EXPECT_EQ(run.Modes(), run.before()) << "terminal modes not put back";
    std::string out = run.Out();
    if (c.status == 101) {
      EXPECT_TRUE(IsRunErrorLine(out, 101)) << out;
      EXPECT_EQ(Listing(run_dir), "ZARN_TOP.CFG fill ");
    } else {
      EXPECT_EQ(out, "");
    }
    if (c.status == 255) {
      EXPECT_NE(run.Shown().find("^C"), std::string::npos) << run.Shown();
    }
    EXPECT_EQ(dir.Read(run_dir == dir.path() ? "ZARN_TOP.CFG" : "disk/ZARN_TOP.CFG"), cfg);
  }
}

// F2 in two parts with a resize between them (a slow link splits what the
// terminal sent) is F2, no command at the prompt: not Esc, "O" and the Q
// that saves.  The screen is repainted for the new size at once, and works
// on: the Q typed later saves.
TEST(FaultsTerminal, AResizeInsideAKeyNeitherEndsNorCompletesIt) {
  TempDir dir;  // a first run: the screen on the defaults, nothing saved yet
  PtyRun run(dir.path());
  if (!run.ok()) GTEST_SKIP() << "no pseudo-terminal available";
  ASSERT_TRUE(run.WaitForText("Quit): ")) << run.Shown();
  const std::size_t before = run.Shown().size();
  StartAKey(run, "\x1bO");
  run.Resize(100, 30);
  ASSERT_TRUE(run.WaitForText("\x1b[2J", before)) << "no repaint";
  run.Type("Q");
  // Longer than any wait for the rest of a key.
  run.Pause(500);
  EXPECT_EQ(run.Shown().find("created", before), std::string::npos) << run.Shown().substr(before);
  EXPECT_FALSE(dir.Exists("ZARN_TOP.CFG"));

  run.Type("q");
  EXPECT_EQ(run.WaitForExit(), 0) << run.Shown();
  EXPECT_EQ(run.Modes(), run.before());
  EXPECT_TRUE(dir.Exists("ZARN_TOP.CFG"));
}

TEST(FaultsTerminal, HangUpAtTheScreenEndsTheRun) {
  // The link drops while the screen waits for a key: the run ends as after
  // Ctrl-Break, saves nothing, and does not spin on the dead terminal.
  TempDir dir;
  const std::string cfg = ConfigBytes(FixtureConfig("BBS\\", "TPL\\"));
  dir.Write("ZARN_TOP.CFG", cfg);
  PtyRun run(dir.path());
  if (!run.ok()) GTEST_SKIP() << "no pseudo-terminal available";
  ASSERT_TRUE(run.WaitForText("Quit): ")) << run.Shown();
  run.Type("2");  // an editor is open when the line drops
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  run.HangUp();
  EXPECT_EQ(run.WaitForExit(), 255);
  EXPECT_EQ(run.Out(), "");
  EXPECT_EQ(dir.Read("ZARN_TOP.CFG"), cfg);
}

}  // namespace

namespace {

const char* const kBulletins[] = {"TOPCALL.ASC", "TOPCALL.ANS", "TOPPOST.ASC", "TOPPOST.ANS",
                                  "TOPUL.ASC",   "TOPUL.ANS",   "TOPDL.ASC",   "TOPDL.ANS"};

// An EXCLUDE.DAT of count distinct names of 30 characters.
std::string ManyExclusions(int count) {
  std::string text;
  text.reserve(static_cast<std::size_t>(count) * 32);
  char line[40];
  for (int i = 0; i < count; ++i) {
    std::snprintf(line, sizeof line, "NAME%026d\r\n", i);
    text += line;
  }
  return text;
}

TEST(FaultsTerminal, LimitsOfTheHostEndAListRunThroughTheErrorExit) {
  // A write past the file-size limit fails like a full disk (101), an
  // allocation that fails is a heap overflow (203): the error line, the
  // earlier bulletins whole, no temporary file, the terminal's modes back.
  struct Case {
    const char* what;
    const char* limit;  // the shell's ulimit arguments
    void (*prepare)(ListsInstallation&);
    int status;
  };
  const Case cases[] = {
      {"file size", "-f 4",
       [](ListsInstallation& i) { i.WriteTemplates("CALL", "", std::string(8000, 'x'), ""); },
       101},
      {"memory", "-v 65536",
       [](ListsInstallation& i) { i.dir.Write("EXCLUDE.DAT", ManyExclusions(2000000)); }, 203},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // AddressSanitizer reserves far more address space than the limit
    // leaves, and its allocator ends the program itself.
    if (c.status == 203 && kSanitizerBuild) {
      std::cout << "[  SKIPPED ] " << c.what << ": no memory limit under AddressSanitizer\n";
      continue;
    }
    ListsInstallation inst;
    inst.WriteUsers({{.name = "A", .calls = 1, .posts = 2}, {.name = "B", .uploads = 3}});
    for (const char* key : {"CALL", "POST", "UL", "DL"}) inst.WriteTemplates(key, "h", "|U1", "f");
    for (const char* b : kBulletins) inst.dir.Write(b, std::string("earlier ") + b);
    c.prepare(inst);
    const std::string before = Listing(inst.dir.path());
    BbsFilesKept kept({inst.dir.File("SYS/QUORVA.DAT"), inst.dir.File("DATA/USERS.DAT"),
                       inst.dir.File("ZARN_TOP.CFG")});
    PtyRun run(inst.dir.path(), {"-ALL"},
               {"sh", "-c", std::string("ulimit ") + c.limit + " && exec \"$0\" \"$@\""});
    if (!run.ok()) GTEST_SKIP() << "no pseudo-terminal available";
    EXPECT_EQ(run.WaitForExit(), c.status) << run.Shown();
    EXPECT_EQ(run.Modes(), run.before()) << "terminal modes not put back";
    const std::string out = run.Out();
    EXPECT_TRUE(IsRunErrorLine(out, c.status)) << out;
    kept.Check(c.what);
    for (const char* b : kBulletins)
      EXPECT_EQ(inst.dir.Read(b), std::string("earlier ") + b) << b;
    EXPECT_EQ(Listing(inst.dir.path()), before) << "a temporary file left";
  }
}

// A path that the BBS's QUORVA.DAT or ZARN_TOP.CFG holds reaches the
// terminal and standard error in the reason line: its control bytes must
// show as text (\x1b), never act (this one would set the terminal's
// title), with a terminal, with standard error redirected, and without one.
TEST(FaultsTerminal, ControlBytesOfAPathNeverReachTheTerminal) {
  const std::string hostile = "\x1b]2;PWNED\x07X\\";
  const std::string shown = "\\x1b]2;PWNED\\x07X";
  struct Case {
    const char* what;
    void (*plant)(ListsInstallation&, const std::string&);
    bool reason_on_stderr;  // the fatal reason line; QUORVA.DAT's goes to the console
  };
  const Case cases[] = {
      {"QUORVA.DAT's data path",
       [](ListsInstallation& i, const std::string& p) { i.dir.Write("SYS/QUORVA.DAT", SystemRecBytes(p)); },
       true},
      {"ZARN_TOP.CFG's template path",
       [](ListsInstallation& i, const std::string& p) {
         i.config = FixtureConfig("SYS\\", p);
         i.WriteConfig();
       },
       true},
      {"ZARN_TOP.CFG's path to QUORVA.DAT",
       [](ListsInstallation& i, const std::string& p) {
         i.config = FixtureConfig(p, "TPL\\");
         i.WriteConfig();
       },
       false},
  };
  auto raw_control = [](const std::string& text) {
    return text.find('\x1b') != std::string::npos || text.find('\x07') != std::string::npos;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int way = 0; way < 3; ++way) {
      SCOPED_TRACE(way == 0 ? "no terminal" : way == 1 ? "terminal" : "terminal, standard error to a file");
      ListsInstallation inst;
      inst.WriteOneCaller();
      inst.dir.Write("TOPCALL.ASC", "earlier");
      inst.dir.Write("TOPCALL.ANS", "earlier");
      c.plant(inst, hostile);
      const std::string before = Listing(inst.dir.path());
      BbsFilesKept kept({inst.dir.File("SYS/QUORVA.DAT"), inst.dir.File("DATA/USERS.DAT"),
                         inst.dir.File("ZARN_TOP.CFG")});
      int status = -1;
      std::string to_terminal, to_stderr;
      if (way == 0) {
        ProgramResult r = inst.Run({"-TOPCALL"});
        status = r.status;
        to_stderr = r.err;
      } else {
        TempDir logs;
        const std::string log = logs.File("stderr.log");
        std::vector<std::string> prefix;
        if (way == 2) prefix = {"sh", "-c", "exec \"$0\" \"$@\" 2>'" + log + "'"};
        PtyRun run(inst.dir.path(), {"-TOPCALL"}, prefix);
        if (!run.ok()) GTEST_SKIP() << "no pseudo-terminal available";
        status = run.WaitForExit();
        EXPECT_EQ(run.Modes(), run.before()) << "terminal modes not put back";
        to_terminal = run.Shown();
        if (way == 2) to_stderr = logs.Read("stderr.log");
        EXPECT_EQ(to_terminal.find("\x1b]"), std::string::npos) << to_terminal;
        EXPECT_EQ(to_terminal.find('\x07'), std::string::npos) << to_terminal;
      }
      EXPECT_EQ(status, 3);
      EXPECT_FALSE(raw_control(to_stderr)) << to_stderr;
      const std::string& reason_in = way == 1 || (way == 2 && !c.reason_on_stderr) ? to_terminal : to_stderr;
      EXPECT_NE(reason_in.find(shown), std::string::npos) << reason_in;
      kept.Check(c.what);
      EXPECT_EQ(inst.dir.Read("TOPCALL.ASC"), "earlier");
      EXPECT_EQ(inst.dir.Read("TOPCALL.ANS"), "earlier");
      EXPECT_EQ(Listing(inst.dir.path()), before) << "a file written or left";
    }
  }
}

}  // namespace
