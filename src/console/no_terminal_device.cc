// The console without a terminal (cron, CI, a service, a scheduled task):
// the screen's text goes to standard error as plain UTF-8, keys are raw
// bytes of standard input.  Also the log copy of a terminal whose standard
// error is redirected.
#include <memory>
#include <string>

#include "base/cp437.h"
#include "console/terminal_device.h"
#include "process/standard_streams.h"

namespace {

class NoTerminalDevice : public ConsoleDevice {
 public:
  void Glyph(const ScreenModel& model, int column, int row) override {
    pending_ += Cp437Utf8(model.cells[row - 1][column - 1].ch);
  }
  // Only byte 10 shows: a wrap after column 80, CR and BS change the
  // model alone, so the messages stay plain lines.
  void Moved(const ScreenModel&, CursorMotion how, bool) override {
    if (how == CursorMotion::kLineFeed) pending_ += kStandardErrorLineEnd;
  }
  void Bell() override {}
  void Cleared(const ScreenModel&) override {}
  void CellsPut(const ScreenModel&, int, int, int) override {}
  void Flush() override {
    WriteStandardError(pending_.data(), pending_.size());
    pending_.clear();
  }
  int ReadKey(const ScreenModel&) override { return ReadStandardInputByte(); }
  void DiscardInput() override { DiscardStandardInput(); }
  bool TerminalSize(int&, int&) override { return false; }

 private:
  std::string pending_;
};

}  // namespace

std::unique_ptr<ConsoleDevice> OpenNoTerminalDevice() {
  return std::make_unique<NoTerminalDevice>();
}
