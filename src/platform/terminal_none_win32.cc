// The console without a Windows console (a service, a scheduled task, a
// pipe): the screen's text goes to standard error as plain UTF-8, keys are
// raw bytes of standard input.
#include <memory>
#include <string>

#include "console/cp437.h"
#include "platform/terminal.h"
#include "platform/win32_handle.h"

namespace {

void WriteAll(HANDLE out, const std::string& bytes) {
  if (out == nullptr || out == INVALID_HANDLE_VALUE) return;
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD n = 0;
    if (!WriteFile(out, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &n, nullptr) ||
        n == 0)
      return;  // nowhere to show it; the run goes on
    done += n;
  }
}

class NoConsoleDevice : public ConsoleDevice {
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
    WriteAll(GetStdHandle(STD_ERROR_HANDLE), pending_);
    pending_.clear();
  }
  int ReadKey(const ScreenModel&) override {
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    if (in == nullptr || in == INVALID_HANDLE_VALUE) return kInputEnded;
    unsigned char byte = 0;
    DWORD n = 0;
    if (::ReadFile(in, &byte, 1, &n, nullptr) && n == 1) return byte;
    return kInputEnded;  // end of the file, a closed pipe or no input at all
  }
  void DiscardInput() override {}
  bool TerminalSize(int&, int&) override { return false; }

 private:
  std::string pending_;
};

}  // namespace

std::unique_ptr<ConsoleDevice> OpenNoTerminalDevice() {
  return std::make_unique<NoConsoleDevice>();
}
