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
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

#include "faults_fixture.h"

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

// zarn_top -CONFIG in dir, on a new pseudo-terminal that is its
// controlling terminal; standard output goes to a pipe.
class PtyRun {
 public:
  explicit PtyRun(const std::string& dir) {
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
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      int tty = open(slave_.c_str(), O_RDWR);  // becomes the controlling terminal
      if (tty < 0) _exit(120);
      dup2(tty, 0);
      dup2(tty, 2);
      dup2(out[1], 1);
      if (chdir(dir.c_str()) != 0) _exit(121);
      std::string binary = ZarnTopBinary();
      execl(binary.c_str(), binary.c_str(), "-CONFIG", static_cast<char*>(nullptr));
      _exit(122);
    }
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
  // Reads what the program shows until needle appears; false after 10 s.
  bool WaitForText(const std::string& needle) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (shown_.find(needle) == std::string::npos) {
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

struct EndCase {
  const char* what;
  void (*end)(PtyRun&);
  int status;
  bool full_disk;
};

const EndCase kEnds[] = {
    {"Q saves", [](PtyRun& run) { run.Type("q"); }, 0, false},
    {"Ctrl-C", [](PtyRun& run) { run.Type("\x03"); }, 255, false},
    {"SIGTERM", [](PtyRun& run) { kill(run.pid(), SIGTERM); }, 255, false},
    {"SIGHUP", [](PtyRun& run) { kill(run.pid(), SIGHUP); }, 255, false},
    {"save fails on a full disk", [](PtyRun& run) { run.Type("q"); }, 101, true},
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
    EXPECT_EQ(status, c.status) << run.Shown();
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
