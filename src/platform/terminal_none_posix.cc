// The console without a terminal (cron, CI, a service): the screen's text
// goes to standard error as plain UTF-8, keys are raw bytes of standard
// input.
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

#include "console/cp437.h"
#include "platform/terminal.h"

namespace {

void WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nowhere to show it; the run goes on
    done += static_cast<std::size_t>(n);
  }
}

class NoTerminalDevice : public ConsoleDevice {
 public:
  void Glyph(const ScreenModel& model, int column, int row) override {
    pending_ += Cp437Utf8(model.cells[row - 1][column - 1].ch);
  }
  // Only byte 10 shows: a wrap after column 80, CR and BS change the
  // model alone, so the messages stay plain lines.
  void Moved(const ScreenModel&, CursorMotion how, bool) override {
    if (how == CursorMotion::kLineFeed) pending_ += '\n';
  }
  void Bell() override {}
  void Cleared(const ScreenModel&) override {}
  void CellsPut(const ScreenModel&, int, int, int) override {}
  void Flush() override {
    WriteAll(STDERR_FILENO, pending_);
    pending_.clear();
  }
  int ReadKey(const ScreenModel&) override {
    unsigned char byte = 0;
    ssize_t n = read(STDIN_FILENO, &byte, 1);
    if (n == 1) return byte;
    if (n < 0 && errno == EINTR) return kInterrupted;
    return kInputEnded;
  }
  void DiscardInput() override { tcflush(STDIN_FILENO, TCIFLUSH); }
  bool TerminalSize(int&, int&) override { return false; }

 private:
  std::string pending_;
};

}  // namespace

std::unique_ptr<ConsoleDevice> OpenNoTerminalDevice() {
  return std::make_unique<NoTerminalDevice>();
}
