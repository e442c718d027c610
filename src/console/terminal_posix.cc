// The console on the controlling terminal.  The cell model is mirrored with
// ECMA-48 sequences: PC colours as SGR, code page 437 as UTF-8 glyphs.
//
// Until the first ClearScreen the terminal's rows are not the model's (the
// program starts wherever the shell left the cursor), so motion is sent
// relative to the cursor and a scroll of the model is a line feed on the
// terminal.  From the first ClearScreen on, model cell (c, r) is terminal
// cell (c, r) and motion is absolute; a scroll then repaints the 80x25
// area, which keeps a larger terminal from scrolling beyond row 25.
#include "console/terminal_device.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/cp437.h"
#include "base/sgr.h"
#include "console/key_decoder.h"
#include "process/ctrl_break.h"
#include "process/exit_hooks.h"

namespace {

// Key mode of the current terminal: after a stop it comes back only when it
// was on.  Refused: the terminal would not take it, and it is not asked for
// again.
enum : sig_atomic_t { kKeyModeNotSet = 0, kKeyModeOn, kKeyModeRefused };

// What the exit hook and the signal handlers need to put the terminal back,
// for one terminal at a time.  Plain fixed storage, so that a handler can
// read it; the flags a handler reads or writes are volatile sig_atomic_t.
struct TerminalRestore {
  int fd = -1;
  struct termios shell_modes;  // as the run found them
  struct termios key_modes;
  volatile sig_atomic_t modes_changed = 0;
  volatile sig_atomic_t colours_used = 0;
  volatile sig_atomic_t autowrap_off = 0;
  volatile sig_atomic_t key_mode = kKeyModeNotSet;
  // Set when the terminal may no longer show the model: resumed after a
  // stop, or resized.
  volatile sig_atomic_t repaint = 0;
};

TerminalRestore g_terminal;

void WriteRaw(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
}

// Colours and line wrap back to the terminal's defaults and the shell's
// modes in force.  Async-signal-safe.
void ShellModes() {
  const TerminalRestore& t = g_terminal;
  if (t.fd < 0) return;
  if (t.colours_used) WriteRaw(t.fd, "\x1b[0m", 4);
  if (t.autowrap_off) WriteRaw(t.fd, "\x1b[?7h", 5);
  if (t.modes_changed) tcsetattr(t.fd, TCSANOW, &t.shell_modes);
}

// The exit hook: the terminal as the shell had it, and nothing left to put
// back, so later calls do nothing.  Also the start of each new terminal.
void RestoreTerminal() {
  ShellModes();
  g_terminal.modes_changed = 0;
  g_terminal.colours_used = 0;
  g_terminal.autowrap_off = 0;
  g_terminal.key_mode = kKeyModeNotSet;
  g_terminal.repaint = 0;
}

// True unless the terminal is ours and another process group has it.
bool InForeground(int fd) {
  pid_t group = tcgetpgrp(fd);
  return group < 0 || group == getpgrp();
}

// After a stop: key mode again, and a repaint at the next key read.
void BackToKeyMode() {
  const TerminalRestore& t = g_terminal;
  if (t.fd >= 0 && t.key_mode == kKeyModeOn && InForeground(t.fd)) {
    tcsetattr(t.fd, TCSANOW, &t.key_modes);
    if (t.autowrap_off) WriteRaw(t.fd, "\x1b[?7l", 5);
  }
  g_terminal.repaint = 1;
}

// Ctrl-Z: the shell gets its terminal back as it was, then the program
// stops; after "fg" (SIGCONT) key mode comes back.
void OnStop(int sig) {
  int saved_errno = errno;
  ShellModes();
  signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);  // stops here until continued
  signal(sig, OnStop);
  // Also where the stop did not happen (a process group that no shell
  // would continue is not stopped).
  BackToKeyMode();
  errno = saved_errno;
}

void OnContinue(int) {
  int saved_errno = errno;
  BackToKeyMode();
  errno = saved_errno;
}

void OnResize(int) { g_terminal.repaint = 1; }

void InstallStopHandlers() {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  // Restarted: a file step elsewhere must not fail for a resize.  A poll
  // waiting for a key returns all the same.
  action.sa_flags = SA_RESTART;
  action.sa_handler = OnContinue;
  sigaction(SIGCONT, &action, nullptr);
  action.sa_handler = OnResize;
  sigaction(SIGWINCH, &action, nullptr);
  action.sa_handler = OnStop;
  sigaction(SIGTSTP, &action, nullptr);
}

// Waits until fd has a byte to read: 1 then, 0 when the time ran out (a
// negative timeout waits for as long as it takes), or kInputInterrupted
// for a break, a resize or a resume.  The signals that cut the wait are
// held back while their flags are looked at and let in only by ppoll
// itself, so one that comes just before the wait still cuts it instead of
// being noticed at the next key.
int WaitForInput(int fd, int timeout_ms) {
  sigset_t cutting, before;
  sigemptyset(&cutting);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGWINCH, SIGCONT, SIGTSTP}) sigaddset(&cutting, sig);
  pthread_sigmask(SIG_BLOCK, &cutting, &before);
  int result = kInputInterrupted;
  if (!BreakPending() && !g_terminal.repaint) {
    struct pollfd wait {fd, POLLIN, 0};
    struct timespec limit {timeout_ms / 1000, (timeout_ms % 1000) * 1000000L};
    int ready = ppoll(&wait, 1, timeout_ms < 0 ? nullptr : &limit, &before);
    if (ready >= 0) {
      result = ready;
    } else if (errno != EINTR) {
      result = kInputEnded;
    }
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return result;
}

std::string Csi(int n, char final) {
  return "\x1b[" + std::to_string(n) + final;
}

class TerminalDevice : public ConsoleDevice {
 public:
  TerminalDevice(int fd, bool owns_fd, bool is_terminal)
      : fd_(fd), owns_fd_(owns_fd), is_terminal_(is_terminal) {
    const char* term = std::getenv("TERM");
    // The Linux console shows bright colours for bold, not for 90-97.
    if (term != nullptr && std::strncmp(term, "linux", 5) == 0) {
      sgr_form_.bright = BrightForeground::kBold;
    }
    decoder_.terminal_keys = TerminalKeySequences(term);
  }

  ~TerminalDevice() override {
    Flush();
    if (g_terminal.fd == fd_) {
      RestoreTerminal();
      g_terminal.fd = -1;
    }
    if (owns_fd_) close(fd_);
  }

  void Glyph(const ScreenModel& model, int column, int row) override {
    MoveTo(column, row);
    Put(model.cells[row - 1][column - 1]);
  }

  void Moved(const ScreenModel& model, CursorMotion how, bool scrolled) override {
    if (scrolled && anchored_) {
      Repaint(model);
    } else if (scrolled) {
      // The terminal goes one line down with the model, scrolling when it
      // is at its bottom; the new line is blank in the model's attribute.
      if (how == CursorMotion::kWrap) out_ += '\r';
      out_ += "\x1b" "D";
      SetAttr(model.cells[kScreenRows - 1][0].attr);
      out_ += "\x1b[2K";
      if (how == CursorMotion::kWrap) tcol_ = 1;
    }
    MoveTo(model.column, model.row);
  }

  void Bell() override { out_ += '\a'; }

  void Cleared(const ScreenModel& model) override {
    anchored_ = true;
    // Line wrap off: on a terminal narrower than 80 columns a long row
    // must not spill into the next one.
    out_ += "\x1b[?7l\x1b[0m\x1b[H\x1b[2J";
    g_terminal.autowrap_off = 1;
    attr_ = -1;
    tcol_ = 1;
    trow_ = 1;
    Repaint(model);
    MoveTo(model.column, model.row);
  }

  void CellsPut(const ScreenModel& model, int column, int row, int count) override {
    int first = (row - 1) * kScreenColumns + (column - 1);
    for (int i = 0; i < count; ++i) {
      int c = (first + i) % kScreenColumns + 1;
      int r = (first + i) / kScreenColumns + 1;
      MoveTo(c, r);
      Put(model.cells[r - 1][c - 1]);
    }
    MoveTo(model.column, model.row);
  }

  void Flush() override {
    if (out_.empty()) return;
    WriteRaw(fd_, out_.data(), out_.size());
    out_.clear();
  }

  int ReadKey(const ScreenModel& model) override {
    if (scan_pending_) {
      scan_pending_ = false;
      return scan_code_;
    }
    reading_ = true;
    EnterKeyMode();
    RepaintIfAsked(model);
    Flush();
    NextByte next = [this](int timeout_ms) { return NextInputByte(timeout_ms); };
    DecodedKey key = DecodeKey(decoder_, next);
    if (key.codes.empty()) {
      // Interrupted: a break for the console to act on, or a resize or
      // resume after which the next call repaints.
      return key.stop;
    }
    if (key.codes.size() == 2) {
      scan_pending_ = true;
      scan_code_ = static_cast<std::uint8_t>(key.codes[1]);
    }
    return static_cast<std::uint8_t>(key.codes[0]);
  }

  void DiscardInput() override {
    tcflush(fd_, TCIFLUSH);
    input_.clear();
    input_at_ = 0;
    decoder_.pending.clear();
    scan_pending_ = false;
  }

  bool TerminalSize(int& columns, int& rows) override {
    struct winsize size {};
    if (ioctl(fd_, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
      return false;
    }
    columns = size.ws_col;
    rows = size.ws_row;
    return true;
  }

  // Key mode, from the start of the run to its end: every byte as it
  // comes, no echo, no flow control and no CR/LF translation; Ctrl-C still
  // raises SIGINT.  Set before any key is read, so that keys typed ahead
  // are neither echoed (moving the terminal's cursor away from the
  // model's, or showing a second "^C") nor edited as a canonical line.
  void EnterKeyMode() {
    if (g_terminal.key_mode != kKeyModeNotSet || !is_terminal_) return;
    // A run started in the background leaves the modes alone until it
    // needs a key (changing them would stop it with SIGTTOU).
    if (!InForeground(fd_) && !reading_) return;
    struct termios modes = g_terminal.shell_modes;
    modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    modes.c_lflag |= ISIG;
    modes.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    g_terminal.key_modes = modes;
    if (tcsetattr(fd_, TCSADRAIN, &modes) == 0) {
      g_terminal.modes_changed = 1;
      g_terminal.key_mode = kKeyModeOn;
    } else {
      g_terminal.key_mode = kKeyModeRefused;
    }
  }

  void RepaintIfAsked(const ScreenModel& model) {
    if (!g_terminal.repaint) return;
    g_terminal.repaint = 0;
    if (!anchored_) return;  // the rows are the shell's too; left alone
    tcol_ = trow_ = -1;  // unknown: the next move is absolute
    // A resized terminal may have kept or rewrapped text outside the
    // 80x25 area.
    out_ += "\x1b[0m\x1b[2J";
    attr_ = -1;
    Repaint(model);
    MoveTo(model.column, model.row);
  }

  void SetCursor(int column, int row) {
    tcol_ = column;
    trow_ = row;
  }

 private:
  int NextInputByte(int timeout_ms) {
    while (input_at_ >= input_.size()) {
      int ready = WaitForInput(fd_, timeout_ms);
      if (ready < 0) return ready;
      if (ready == 0) return kNoByte;
      char bytes[64];
      ssize_t n = read(fd_, bytes, sizeof bytes);
      if (n < 0 && errno == EINTR) return kInputInterrupted;
      if (n < 0 && errno == EAGAIN) continue;
      if (n <= 0) return kInputEnded;  // the terminal hung up
      input_.assign(bytes, static_cast<std::size_t>(n));
      input_at_ = 0;
    }
    return static_cast<unsigned char>(input_[input_at_++]);
  }

  void SetAttr(std::uint8_t attr) {
    if (attr_ == attr) return;
    AppendSgr(out_, attr, sgr_form_);
    attr_ = attr;
    g_terminal.colours_used = 1;
  }

  void Put(ScreenCell cell) {
    SetAttr(cell.attr);
    out_ += Cp437Utf8(cell.ch);
    ++tcol_;  // 81: just past column 80, wherever the terminal keeps it
  }

  void MoveTo(int column, int row) {
    if (column == tcol_ && row == trow_) return;
    if (anchored_) {
      out_ += "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
    } else {
      if (row > trow_) out_ += Csi(row - trow_, 'B');
      if (row < trow_) out_ += Csi(trow_ - row, 'A');
      if (tcol_ > kScreenColumns || column == 1) {
        out_ += '\r';
        if (column > 1) out_ += Csi(column - 1, 'C');
      } else if (column > tcol_) {
        out_ += Csi(column - tcol_, 'C');
      } else if (column < tcol_) {
        out_ += Csi(tcol_ - column, 'D');
      }
    }
    tcol_ = column;
    trow_ = row;
  }

  // On a terminal of fewer rows every row from its last one on lands on
  // that last row; the cursor's row is the one left there (the prompt), as
  // when the rows were written one after the other.
  void Repaint(const ScreenModel& model) {
    int shown = kScreenRows;
    int columns = 0;
    int rows = 0;
    if (TerminalSize(columns, rows) && rows < kScreenRows) shown = rows;
    for (int r = 1; r < shown; ++r) PaintRow(model, r);
    PaintRow(model, model.row > shown ? model.row : shown);
  }

  void PaintRow(const ScreenModel& model, int row) {
    MoveTo(1, row);
    for (int c = 1; c <= kScreenColumns; ++c) Put(model.cells[row - 1][c - 1]);
  }

  int fd_;
  bool owns_fd_;
  bool is_terminal_;  // false for a file or pipe: no modes to change
  SgrForm sgr_form_;
  std::string out_;
  int tcol_ = 1;
  int trow_ = kScreenRows;
  int attr_ = -1;          // the terminal's current SGR as a PC attribute
  bool anchored_ = false;  // since the first ClearScreen
  bool reading_ = false;  // a key has been asked for
  KeyDecoder decoder_;
  std::string input_;
  std::size_t input_at_ = 0;
  bool scan_pending_ = false;
  std::uint8_t scan_code_ = 0;
};

std::unique_ptr<TerminalDevice> MakeDevice(int fd, bool owns_fd) {
  struct termios modes;
  bool is_terminal = tcgetattr(fd, &modes) == 0;
  // Only one terminal at a time is put back by the exit hook: an earlier
  // one is put back now.
  RestoreTerminal();
  g_terminal.fd = fd;
  if (is_terminal) g_terminal.shell_modes = modes;
  static bool hook_added = false;
  if (!hook_added) {
    AddExitHook(RestoreTerminal);
    hook_added = true;
  }
  auto device = std::make_unique<TerminalDevice>(fd, owns_fd, is_terminal);
  device->EnterKeyMode();
  return device;
}

}  // namespace

std::unique_ptr<ConsoleDevice> OpenTerminalDevice(int& column, int& row) {
  int fd = open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return nullptr;
  if (!isatty(fd)) {
    close(fd);
    return nullptr;
  }
  std::unique_ptr<TerminalDevice> device = MakeDevice(fd, true);
  InstallStopHandlers();
  // Where the shell left the cursor is not asked: column 1 of the last
  // row is where a command's output starts.
  column = 1;
  row = kScreenRows;
  device->SetCursor(column, row);
  return device;
}

std::unique_ptr<ConsoleDevice> TerminalDeviceOnFd(int fd) {
  std::unique_ptr<TerminalDevice> device = MakeDevice(fd, false);
  device->SetCursor(1, kScreenRows);
  return device;
}

bool StandardStreamIsTerminal(StandardStream stream) {
  const int fd = stream == StandardStream::kInput ? STDIN_FILENO : STDERR_FILENO;
  if (g_terminal.fd < 0 || !isatty(fd)) return false;
  // /dev/tty is the session's controlling terminal, and only that
  // terminal belongs to this session.
  const pid_t session = tcgetsid(fd);
  return session != -1 && session == getsid(0);
}
