#include "console/console.h"

#include <memory>
#include <utility>

#include "console/console_device.h"
#include "console/terminal_device.h"
#include "process/ctrl_break.h"

// The console's current attribute (see console.h); light grey on black.
std::uint8_t ConsoleAttr = 7;

namespace {

ScreenModel g_screen;
std::unique_ptr<ConsoleDevice> g_device;
bool g_keys_from_terminal = false;
bool g_full_screen = false;

ScreenModel BlankModel(int column, int row) {
  ScreenModel model;
  model.column = column;
  model.row = row;
  return model;
}

// Until a console is started, writes change the cell model alone and no
// key ever comes, so that code run before StartConsole neither crashes nor
// prints.
class NullDevice : public ConsoleDevice {
 public:
  void Glyph(const ScreenModel&, int, int) override {}
  void Moved(const ScreenModel&, CursorMotion, bool) override {}
  void Bell() override {}
  void Cleared(const ScreenModel&) override {}
  void CellsPut(const ScreenModel&, int, int, int) override {}
  void Flush() override {}
  int ReadKey(const ScreenModel&) override { return kInputEnded; }
  void DiscardInput() override {}
  bool TerminalSize(int&, int&) override { return false; }
};

// A terminal whose standard error or standard input is redirected: the
// screen shows on the terminal, the lines written outside full-screen code
// also go to standard error as plain text (so `zarn_top -ALL 2>log` logs
// what the screen showed), and keys come from standard input when it is
// not the terminal.
class RedirectedStreamsDevice : public ConsoleDevice {
 public:
  RedirectedStreamsDevice(std::unique_ptr<ConsoleDevice> terminal, bool copy_lines,
                          bool keys_from_input)
      : terminal_(std::move(terminal)),
        plain_(OpenNoTerminalDevice()),
        copy_lines_(copy_lines),
        keys_from_input_(keys_from_input) {}

  void Glyph(const ScreenModel& model, int column, int row) override {
    terminal_->Glyph(model, column, row);
    if (Copying()) plain_->Glyph(model, column, row);
  }
  void Moved(const ScreenModel& model, CursorMotion how, bool scrolled) override {
    terminal_->Moved(model, how, scrolled);
    if (Copying()) plain_->Moved(model, how, scrolled);
  }
  void Bell() override { terminal_->Bell(); }
  void Cleared(const ScreenModel& model) override { terminal_->Cleared(model); }
  void CellsPut(const ScreenModel& model, int column, int row, int count) override {
    terminal_->CellsPut(model, column, row, count);
  }
  void Flush() override {
    terminal_->Flush();
    plain_->Flush();
  }
  int ReadKey(const ScreenModel& model) override {
    if (!keys_from_input_) return terminal_->ReadKey(model);
    terminal_->Flush();
    return plain_->ReadKey(model);
  }
  void DiscardInput() override {
    if (keys_from_input_) {
      plain_->DiscardInput();
    } else {
      terminal_->DiscardInput();
    }
  }
  bool TerminalSize(int& columns, int& rows) override {
    return terminal_->TerminalSize(columns, rows);
  }

 private:
  bool Copying() const { return copy_lines_ && !g_full_screen; }

  std::unique_ptr<ConsoleDevice> terminal_;
  std::unique_ptr<ConsoleDevice> plain_;
  bool copy_lines_;
  bool keys_from_input_;
};

ConsoleDevice& Device() {
  if (!g_device) g_device = std::make_unique<NullDevice>();
  return *g_device;
}

void ScrollUp() {
  for (int r = 0; r + 1 < kScreenRows; ++r) {
    for (int c = 0; c < kScreenColumns; ++c) {
      g_screen.cells[r][c] = g_screen.cells[r + 1][c];
    }
  }
  for (ScreenCell& cell : g_screen.cells[kScreenRows - 1]) {
    cell = ScreenCell{' ', ConsoleAttr};
  }
}

// One row down from the cursor; true when the screen scrolled instead.
bool RowDown() {
  if (g_screen.row < kScreenRows) {
    ++g_screen.row;
    return false;
  }
  ScrollUp();
  return true;
}

void WriteByte(std::uint8_t byte) {
  ConsoleDevice& dev = Device();
  switch (byte) {
    case 7:
      dev.Bell();
      return;
    case 8:
      if (g_screen.column > 1) {
        --g_screen.column;
        dev.Moved(g_screen, CursorMotion::kBackspace, false);
      }
      return;
    case 10: {
      bool scrolled = RowDown();
      dev.Moved(g_screen, CursorMotion::kLineFeed, scrolled);
      return;
    }
    case 13:
      g_screen.column = 1;
      dev.Moved(g_screen, CursorMotion::kCarriageReturn, false);
      return;
    default:
      break;
  }
  g_screen.cells[g_screen.row - 1][g_screen.column - 1] = ScreenCell{byte, ConsoleAttr};
  dev.Glyph(g_screen, g_screen.column, g_screen.row);
  if (g_screen.column < kScreenColumns) {
    ++g_screen.column;
    return;
  }
  g_screen.column = 1;
  bool scrolled = RowDown();
  dev.Moved(g_screen, CursorMotion::kWrap, scrolled);
}

void WriteBytes(std::string_view text) {
  for (char ch : text) WriteByte(static_cast<std::uint8_t>(ch));
  Device().Flush();
}

// Ctrl-Break takes effect: typed-ahead keys go, "^C" and a line end are
// written at the cursor, and the program ends with status 255.
[[noreturn]] void TakeBreak() {
  g_full_screen = false;  // "^C" ends the screen and reaches the log too
  Device().DiscardInput();
  WriteBytes("^C\r\n");
  EndAfterBreak();
}

void CheckBreakNow() {
  if (BreakPending()) TakeBreak();
}

}  // namespace

void StartConsoleOn(std::unique_ptr<ConsoleDevice> new_device, int column,
                    int row) {
  if (column < 1 || column > kScreenColumns) column = 1;
  if (row < 1 || row > kScreenRows) row = kScreenRows;
  g_screen = BlankModel(column, row);
  ConsoleAttr = 7;
  g_full_screen = false;
  g_device.reset();  // the old device puts its terminal back first
  g_device = std::move(new_device);
  int columns = 0;
  int rows = 0;
  g_keys_from_terminal = g_device->TerminalSize(columns, rows);
}

void StartConsole() {
  // First, so that a Ctrl-C from here on finds the terminal's modes saved
  // and put back.
  InstallBreakHandlers();
  // A break that a file step finds ends the run as one the console finds.
  SetBreakEnding(TakeBreak);
  int column = 1;
  int row = kScreenRows;
  std::unique_ptr<ConsoleDevice> dev = OpenTerminalDevice(column, row);
  bool keys_from_input = false;
  if (dev) {
    const bool copy_lines = !StandardStreamIsTerminal(StandardStream::kError);
    keys_from_input = !StandardStreamIsTerminal(StandardStream::kInput);
    if (copy_lines || keys_from_input) {
      dev = std::make_unique<RedirectedStreamsDevice>(std::move(dev), copy_lines,
                                                      keys_from_input);
    }
  } else {
    dev = OpenNoTerminalDevice();
  }
  StartConsoleOn(std::move(dev), column, row);
  if (keys_from_input) g_keys_from_terminal = false;
}

const ScreenModel& ConsoleScreen() { return g_screen; }

bool ConsoleKeysFromTerminal() { return g_keys_from_terminal; }

void SetFullScreen(bool on) { g_full_screen = on; }

bool ConsoleTooSmall(int& columns, int& rows, int needed_rows) {
  int c = 0;
  int r = 0;
  if (!Device().TerminalSize(c, r)) return false;
  if (c >= kScreenColumns && r >= needed_rows) return false;
  columns = c;
  rows = r;
  return true;
}

void WriteText(std::string_view text) {
  CheckBreakNow();
  WriteBytes(text);
}

void WriteLine() {
  CheckBreakNow();
  WriteBytes("\r\n");
}

void ClearScreen() {
  for (auto& row : g_screen.cells) {
    for (ScreenCell& cell : row) cell = ScreenCell{' ', ConsoleAttr};
  }
  g_screen.column = 1;
  g_screen.row = 1;
  Device().Cleared(g_screen);
  Device().Flush();
}

void MoveCursor(int column, int row) {
  if (column < 1 || column > kScreenColumns || row < 1 || row > kScreenRows) {
    return;
  }
  g_screen.column = column;
  g_screen.row = row;
  Device().Moved(g_screen, CursorMotion::kMoveCursor, false);
  Device().Flush();
}

void PutCells(int column, int row, std::string_view text, std::uint8_t attr) {
  if (column < 1 || column > kScreenColumns || row < 1 || row > kScreenRows) {
    return;
  }
  int first = (row - 1) * kScreenColumns + (column - 1);
  int room = kScreenRows * kScreenColumns - first;
  int count = text.size() < static_cast<std::size_t>(room)
                  ? static_cast<int>(text.size())
                  : room;
  for (int i = 0; i < count; ++i) {
    int at = first + i;
    g_screen.cells[at / kScreenColumns][at % kScreenColumns] =
        ScreenCell{static_cast<std::uint8_t>(text[i]), attr};
  }
  if (count == 0) return;
  Device().CellsPut(g_screen, column, row, count);
  Device().Flush();
}

namespace {
void (*g_key_wait_hook)() = nullptr;
}  // namespace

std::uint8_t ReadKeyCode() {
  for (;;) {
    CheckBreakNow();
    int key = Device().ReadKey(g_screen);
    if (key >= 0) {
      CheckBreakNow();
      return static_cast<std::uint8_t>(key);
    }
    // Standard input or the terminal ended while a key was awaited: the
    // operator can no longer type a key, which counts as Ctrl-Break.
    if (key == kInputEnded) TakeBreak();
    if (g_key_wait_hook != nullptr) g_key_wait_hook();
  }
}

void SetKeyWaitHook(void (*hook)()) { g_key_wait_hook = hook; }
