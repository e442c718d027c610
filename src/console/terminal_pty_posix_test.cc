// The console on a pseudo-terminal: keys and terminal modes in this
// process; Ctrl-Break, the fatal signals and the console without a
// terminal in child processes, which end the way the program would.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "console/console.h"
#include "console/terminal_device.h"
#include "process/ctrl_break.h"
#include "process/exit_hooks.h"
#include "support/child_process.h"
#include "support/memory_console.h"

namespace {

struct Pty {
  int master = -1;
  std::string slave_name;
  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    slave_name = ptsname(master);
  }
  ~Pty() {
    if (master >= 0) close(master);
  }
  bool ok() const { return !slave_name.empty(); }
  void Type(const std::string& bytes) const {
    ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // What the terminal was sent, until needle shows up or the time runs out.
  std::string ReadUntil(const std::string& needle, int timeout_ms = 3000) const {
    std::string got;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (got.find(needle) == std::string::npos &&
           std::chrono::steady_clock::now() < end) {
      struct pollfd p {master, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      char buf[4096];
      ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
  }
  termios Modes() const {
    termios t{};
    tcgetattr(master, &t);
    return t;
  }
};

bool Cooked(const termios& t) {
  return (t.c_lflag & ECHO) && (t.c_lflag & ICANON) && (t.c_iflag & ICRNL);
}

TEST(TerminalKeys, DecodedFromThePseudoTerminalInKeyMode) {
  Pty pty;
  if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminal available";
  int slave = open(pty.slave_name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(slave, 0);
  ASSERT_TRUE(Cooked(pty.Modes()));
  StartConsoleOn(TerminalDeviceOnFd(slave), 1, kScreenRows);
  EXPECT_FALSE(pty.Modes().c_lflag & (ECHO | ICANON)) << "key mode from the start";

  pty.Type("a\r\x7f\t\x1b[A\x1b[6~\x1bOP\xc3\xa9");
  const int expected[] = {'a', 13, 8, 9, 0, 72, 0, 81, 0, 59, 0x82};
  for (int code : expected) EXPECT_EQ(ReadKeyCode(), code);
  termios raw = pty.Modes();
  EXPECT_FALSE(raw.c_lflag & (ICANON | ECHO));
  EXPECT_TRUE(raw.c_lflag & ISIG) << "Ctrl-C must still raise SIGINT";

  // A lone Esc, then a key a moment later.
  pty.Type("\x1b");
  EXPECT_EQ(ReadKeyCode(), 27);
  pty.Type("z");
  EXPECT_EQ(ReadKeyCode(), 'z');

  // Nothing typed was echoed to the screen.
  EXPECT_EQ(pty.ReadUntil("never", 100), "");

  StartMemoryConsole("");  // the terminal device goes, and its modes with it
  EXPECT_TRUE(Cooked(pty.Modes()));
  close(slave);
}

// The child's controlling terminal becomes the pseudo-terminal's slave.
void TakeTerminal(const std::string& slave_name) {
  setsid();
  int fd = open(slave_name.c_str(), O_RDWR);
  if (fd < 0) _exit(90);
  dup2(fd, 0);
  close(fd);
  int null = open("/dev/null", O_RDWR);
  dup2(null, 1);
  dup2(null, 2);
}

// Starts body in a child whose console is the pseudo-terminal.
pid_t StartOnTerminal(const Pty& pty, const std::function<int()>& body) {
  return StartChild([&] {
    TakeTerminal(pty.slave_name);
    StartConsole();
    return body();
  });
}

TEST(TerminalBreak, CtrlCWhileAKeyIsAwaited) {
  Pty pty;
  if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminal available";
  pid_t pid = StartOnTerminal(pty, [&] {
    WriteText("Enter Command: ");
    ReadKeyCode();
    return 0;  // not reached
  });
  std::string shown = pty.ReadUntil("Command: ");
  pty.Type("\x03");
  shown += pty.ReadUntil("^C");
  int status = WaitForChild(pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 255);
  EXPECT_NE(shown.find("Enter Command: ^C\r"), std::string::npos) << shown;
  EXPECT_TRUE(Cooked(pty.Modes())) << "terminal modes put back";
}

// The child's wait status once it ended, or -1 when it still runs after
// five seconds (it is killed then: it hangs).
int WaitForEnd(pid_t pid) {
  for (int waited = 0; waited < 5000; waited += 10) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return status;
    usleep(10000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

// Long enough for the child to have read the first bytes of a key and to
// wait for its rest, well within that wait (200 ms).
void WhileTheKeyWaits() { usleep(40000); }

// A break while the decoder waits for the rest of a key ends the run then,
// not at the next key.
TEST(TerminalBreak, SignalWhileAKeyIsUnfinished) {
  struct Case {
    const char* what;
    std::string bytes;
    int sig;  // 0: Ctrl-C typed at the terminal
  } cases[] = {
      {"C3 then Ctrl-C", "\xC3", 0},
      {"F0 9F 98 then SIGTERM", "\xF0\x9F\x98", SIGTERM},
      {"ESC [ then SIGHUP", "\x1b[", SIGHUP},
      {"ESC [ then SIGINT", "\x1b[", SIGINT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pty pty;
    if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminal available";
    pid_t pid = StartOnTerminal(pty, [&] {
      WriteText("Enter Command: ");
      ReadKeyCode();
      WriteText("key read");
      return 0;
    });
    std::string shown = pty.ReadUntil("Command: ");
    pty.Type(c.bytes);
    WhileTheKeyWaits();
    if (c.sig == 0) {
      pty.Type("\x03");
    } else {
      kill(pid, c.sig);
    }
    int status = WaitForEnd(pid);
    shown += pty.ReadUntil("^C", 200);
    ASSERT_NE(status, -1) << "still waiting for a key: " << shown;
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 255);
    EXPECT_NE(shown.find("Enter Command: ^C\r"), std::string::npos) << shown;
    EXPECT_TRUE(Cooked(pty.Modes())) << "terminal modes put back";
  }
}

// A resize while the decoder waits for the rest of a key repaints the
// screen at once and leaves the key whole: the bytes after it join those
// before it.
TEST(TerminalResize, InsideAKeyRepaintsAtOnceAndTheKeyGoesOn) {
  struct Case {
    const char* what;
    std::string before, after;
    std::string codes;
  } cases[] = {
      {"F2 as ESC O and Q", "\x1bO", "Q", "0 60"},
      {"Up as ESC [ and A", "\x1b[", "A", "0 72"},
      {"e acute as C3 and A9", "\xC3", "\xA9", "130"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pty pty;
    if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminal available";
    pid_t pid = StartOnTerminal(pty, [&] {
      ClearScreen();
      WriteText("Enter Command: ");
      int key = ReadKeyCode();
      std::string codes = std::to_string(key);
      if (key == 0) codes += " " + std::to_string(ReadKeyCode());
      WriteText(" got " + codes + ".");
      return 0;
    });
    pty.ReadUntil("Command: ");
    pty.Type(c.before);
    WhileTheKeyWaits();
    winsize size{30, 100, 0, 0};
    ASSERT_EQ(ioctl(pty.master, TIOCSWINSZ, &size), 0);
    // Before the rest of the key comes: the screen again, after a clear.
    std::string repaint = pty.ReadUntil("Command: ");
    std::size_t clear = repaint.find("\x1b[2J");
    EXPECT_NE(clear, std::string::npos) << "no repaint: " << repaint;
    EXPECT_NE(repaint.find("Enter Command: ", clear), std::string::npos) << repaint;
    pty.Type(c.after);
    std::string shown = pty.ReadUntil(".");
    EXPECT_NE(shown.find(" got " + c.codes + "."), std::string::npos) << shown;
    int status = WaitForEnd(pid);
    ASSERT_NE(status, -1) << "still waiting for a key: " << shown;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
}

TEST(TerminalBreak, CtrlCDuringOutputShowsOneCaretC) {
  Pty pty;
  if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminal available";
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  pid_t pid = StartOnTerminal(pty, [&] {
    WriteText("Creating Top 10 Callers     : ");
    char byte;
    while (read(go[0], &byte, 1) < 0) {}  // the break arrives in between
    WriteText("never shown");
    return 0;
  });
  std::string shown = pty.ReadUntil("Callers     : ");
  pty.Type("\x03");
  usleep(100000);
  ASSERT_EQ(write(go[1], "x", 1), 1);
  shown += pty.ReadUntil("^C");
  shown += pty.ReadUntil("never", 200);
  int status = WaitForChild(pid);
  close(go[0]);
  close(go[1]);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 255);
  EXPECT_EQ(shown.find("never"), std::string::npos);
  std::size_t first = shown.find("^C");
  ASSERT_NE(first, std::string::npos) << shown;
  EXPECT_EQ(shown.find("^C", first + 1), std::string::npos) << "echoed twice: " << shown;
  EXPECT_TRUE(Cooked(pty.Modes()));
}

TEST(TerminalBreak, FatalSignalPutsTheTerminalBack) {
  Pty pty;
  if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminal available";
  pid_t pid = StartOnTerminal(pty, [&] {
    ConsoleAttr = 0x1E;
    WriteText("?");
    ReadKeyCode();
    abort();
    return 0;  // not reached
  });
  pty.ReadUntil("?");
  pty.Type("k");
  int status = WaitForChild(pid);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGABRT);
  EXPECT_TRUE(Cooked(pty.Modes()));
  EXPECT_NE(pty.ReadUntil("\x1b[0m", 500).find("\x1b[0m"), std::string::npos)
      << "colours reset";
}

// Reads one byte from fd within the time; -1 when none came.
int ReadByte(int fd, int timeout_ms = 3000) {
  struct pollfd p {fd, POLLIN, 0};
  unsigned char byte;
  if (poll(&p, 1, timeout_ms) <= 0 || read(fd, &byte, 1) != 1) return -1;
  return byte;
}

TEST(TerminalStop, CtrlZGivesTheShellItsModesAndFgRepaints) {
  Pty pty;
  if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminal available";
  int report[2], go[2];
  ASSERT_EQ(pipe(report), 0);
  ASSERT_EQ(pipe(go), 0);
  // The child plays the shell: the program runs as a job in its own
  // process group in the foreground (a stop is only possible there).
  pid_t shell = StartChild([&] {
    TakeTerminal(pty.slave_name);
    signal(SIGTTOU, SIG_IGN);
    pid_t job = StartChild([&] {
      setpgid(0, 0);
      char byte;
      if (read(go[0], &byte, 1) != 1) return 91;
      StartConsole();
      ClearScreen();
      WriteText("Enter Command: ");
      int key = ReadKeyCode();
      WriteText(key == 'x' ? " got x" : " wrong key");
      RunExitHooks();  // as the program's end does
      return 0;
    });
    setpgid(job, job);
    tcsetpgrp(0, job);
    (void)!write(go[1], "g", 1);
    (void)!write(report[1], &job, sizeof job);
    int status = WaitForChild(job, WUNTRACED);
    (void)!write(report[1], WIFSTOPPED(status) ? "S" : "?", 1);
    status = WaitForChild(job);
    (void)!write(report[1], WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "E" : "!", 1);
    return 0;
  });
  pid_t job = 0;
  ASSERT_EQ(read(report[0], &job, sizeof job), static_cast<ssize_t>(sizeof job));
  pty.ReadUntil("Command: ");
  ASSERT_EQ(kill(job, SIGTSTP), 0);
  EXPECT_EQ(ReadByte(report[0]), 'S');
  EXPECT_TRUE(Cooked(pty.Modes())) << "the shell gets its modes while stopped";
  pty.ReadUntil("never", 100);
  ASSERT_EQ(kill(job, SIGCONT), 0);
  // The whole screen again, the prompt with it.
  std::string repaint = pty.ReadUntil("Command: ");
  EXPECT_NE(repaint.find("Enter Command: "), std::string::npos) << repaint;
  EXPECT_FALSE(pty.Modes().c_lflag & (ICANON | ECHO)) << "key mode again";
  pty.Type("x");
  EXPECT_NE(pty.ReadUntil("got x").find("got x"), std::string::npos);
  EXPECT_EQ(ReadByte(report[0]), 'E');
  WaitForChild(shell);
  EXPECT_TRUE(Cooked(pty.Modes()));
  for (int fd : {report[0], report[1], go[0], go[1]}) close(fd);
}

// Without a terminal: standard error and standard input.
struct Piped {
  int status = 0;
  std::string err;
};

template <typename Body>
Piped WithoutTerminal(const std::string& input, Body body) {
  int in[2], err[2];
  Piped result;
  if (pipe(in) != 0 || pipe(err) != 0) return result;
  pid_t pid = StartChild([&] {
    setsid();  // no controlling terminal: /dev/tty cannot be opened
    dup2(in[0], 0);
    dup2(err[1], 2);
    close(in[1]);
    close(err[0]);
    StartConsole();
    body();
    return 0;
  });
  close(in[0]);
  close(err[1]);
  if (!input.empty()) (void)!write(in[1], input.data(), input.size());
  close(in[1]);
  char buf[4096];
  ssize_t n;
  while ((n = read(err[0], buf, sizeof buf)) > 0) result.err.append(buf, n);
  close(err[0]);
  result.status = WaitForChild(pid);
  return result;
}

TEST(NoTerminal, PlainTextOnStandardError) {
  Piped run = WithoutTerminal("", [] {
    WriteText("Hi\x01\a there\r\n");
    WriteText("abc\b\bX\rY\n");
    WriteText(std::string(85, '-'));
    ClearScreen();
    MoveCursor(5, 5);
    PutCells(1, 1, "hidden", 0x78);
    WriteLine();
    TakePendingBreak();
  });
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
  // 7, 8 and 13 act on the cell model only; a wrap is no line end.
  EXPECT_EQ(run.err, "Hi\u263A there\nabcXY\n" + std::string(85, '-') + "\n");
}

TEST(NoTerminal, KeysFromStandardInputAndTheirEndIsABreak) {
  Piped run = WithoutTerminal(std::string("q\0\x48", 3), [] {
    std::string got;
    for (int i = 0; i < 3; ++i) got += static_cast<char>(ReadKeyCode());
    WriteText(got == std::string("q\0\x48", 3) ? "keys ok" : "keys wrong");
    ReadKeyCode();  // the input has ended
    WriteText("not reached");
  });
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_EQ(WEXITSTATUS(run.status), 255);
  EXPECT_EQ(run.err, "keys ok^C\n");
}

TEST(NoTerminal, SignalsTakeEffectAtTheNextWrite) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    Piped run = WithoutTerminal("", [sig] {
      WriteText("one ");
      raise(sig);
      WriteText("two");
    });
    ASSERT_TRUE(WIFEXITED(run.status)) << sig;
    EXPECT_EQ(WEXITSTATUS(run.status), 255) << sig;
    EXPECT_EQ(run.err, "one ^C\n") << sig;
  }
  Piped at_end = WithoutTerminal("", [] {
    raise(SIGINT);
    TakePendingBreak();
    _exit(0);
  });
  EXPECT_EQ(WEXITSTATUS(at_end.status), 255);
  EXPECT_EQ(at_end.err, "^C\n");
}

}  // namespace
