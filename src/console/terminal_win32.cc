// The console on a Windows console.  The cell model is mirrored into the
// console's screen buffer with WriteConsoleOutputW: each cell's attribute
// is the PC attribute itself, each byte its code page 437 glyph.
//
// Until the first ClearScreen the buffer's rows are not the model's (the
// program starts wherever the shell left the cursor): model row 25 is the
// cursor's row and a scroll of the model moves the rows one down the
// buffer, scrolling the buffer at its end.  From the first ClearScreen on,
// the model is the 80x25 area at the top of the console window and a
// scroll repaints it.
#include <deque>
#include <memory>
#include <vector>

#include "base/cp437.h"
#include "console/console_keys_win32.h"
#include "console/terminal_device.h"
#include "process/break_event_win32.h"
#include "process/exit_hooks.h"

namespace {

// What the exit hook puts back.
HANDLE g_input = INVALID_HANDLE_VALUE;
DWORD g_saved_input_mode = 0;
bool g_input_mode_changed = false;
bool g_hook_added = false;

void RestoreConsole() {
  if (g_input_mode_changed) SetConsoleMode(g_input, g_saved_input_mode);
  g_input_mode_changed = false;
}

// The blink bit has no blinking on a Windows console (it would be a bright
// background instead), so it is left out, as a PC with blinking on shows
// the background.
WORD ConsoleAttribute(std::uint8_t attr) { return static_cast<WORD>(attr & 0x7F); }

CHAR_INFO CellInfo(const ScreenCell& cell) {
  CHAR_INFO info{};
  info.Char.UnicodeChar = static_cast<WCHAR>(Cp437Glyph(cell.ch));
  info.Attributes = ConsoleAttribute(cell.attr);
  return info;
}

class ConsoleWindowDevice : public ConsoleDevice {
 public:
  ConsoleWindowDevice(HANDLE in, HANDLE out, const CONSOLE_SCREEN_BUFFER_INFO& info)
      : in_(in), out_(out), shell_attr_(info.wAttributes) {
    origin_y_ = info.dwCursorPosition.Y - (kScreenRows - 1);
    cursor_row_ = kScreenRows;
  }

  ~ConsoleWindowDevice() override {
    Flush();
    if (g_input == in_) {
      RestoreConsole();
      g_input = INVALID_HANDLE_VALUE;
    }
    CloseHandle(in_);
    CloseHandle(out_);
  }

  void Glyph(const ScreenModel& model, int column, int row) override {
    Store(model, column, row, 1);
    // The cursor steps on; past column 80 the wrap that follows moves it.
    cursor_column_ = column < kScreenColumns ? column + 1 : kScreenColumns;
    cursor_row_ = row;
    cursor_moved_ = true;
  }

  void Moved(const ScreenModel& model, CursorMotion, bool scrolled) override {
    if (scrolled) Scroll(model);
    cursor_column_ = model.column;
    cursor_row_ = model.row;
    cursor_moved_ = true;
  }

  void Bell() override { MessageBeep(MB_OK); }

  void Cleared(const ScreenModel& model) override {
    anchored_ = true;
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(out_, &info)) {
      origin_x_ = info.srWindow.Left;
      origin_y_ = info.srWindow.Top;
      if (origin_y_ + kScreenRows > info.dwSize.Y) origin_y_ = info.dwSize.Y - kScreenRows;
      if (origin_y_ < 0) origin_y_ = 0;
      // The whole window, also beyond 80x25, in the shell's colours.
      DWORD width = static_cast<DWORD>(info.srWindow.Right - info.srWindow.Left + 1);
      for (SHORT y = info.srWindow.Top; y <= info.srWindow.Bottom; ++y) {
        COORD at{info.srWindow.Left, y};
        DWORD done = 0;
        FillConsoleOutputCharacterW(out_, L' ', width, at, &done);
        FillConsoleOutputAttribute(out_, shell_attr_, width, at, &done);
      }
    }
    StoreAll(model);
    cursor_column_ = model.column;
    cursor_row_ = model.row;
    cursor_moved_ = true;
  }

  void CellsPut(const ScreenModel& model, int column, int row, int count) override {
    Store(model, column, row, count);
  }

  void Flush() override {
    for (int r = 0; r < kScreenRows; ++r) {
      if (dirty_from_[r] > dirty_to_[r]) continue;
      WriteRow(r, dirty_from_[r], dirty_to_[r]);
      dirty_from_[r] = kScreenColumns;
      dirty_to_[r] = -1;
    }
    if (cursor_moved_) {
      cursor_moved_ = false;
      int y = origin_y_ + cursor_row_ - 1;
      COORD at{static_cast<SHORT>(origin_x_ + cursor_column_ - 1),
               static_cast<SHORT>(y < 0 ? 0 : y)};
      SetConsoleCursorPosition(out_, at);
    }
  }

  int ReadKey(const ScreenModel&) override {
    Flush();
    for (;;) {
      if (!codes_.empty()) {
        int code = static_cast<unsigned char>(codes_.front());
        codes_.pop_front();
        return code;
      }
      HANDLE waits[2] = {in_, BreakEvent()};
      DWORD woke = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
      if (woke == WAIT_OBJECT_0 + 1) return kInputInterrupted;
      if (woke != WAIT_OBJECT_0) return kInputEnded;
      INPUT_RECORD records[32];
      DWORD got = 0;
      if (!ReadConsoleInputW(in_, records, 32, &got)) return kInputEnded;
      for (DWORD i = 0; i < got; ++i) {
        if (records[i].EventType != KEY_EVENT) continue;
        const KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
        std::string codes = PcKeyCodes(key);
        int repeat = key.wRepeatCount < 1 ? 1 : key.wRepeatCount;
        for (int n = 0; n < repeat && !codes.empty(); ++n) codes_.insert(codes_.end(), codes.begin(), codes.end());
      }
    }
  }

  void DiscardInput() override {
    FlushConsoleInputBuffer(in_);
    codes_.clear();
  }

  bool TerminalSize(int& columns, int& rows) override {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(out_, &info)) return false;
    columns = info.srWindow.Right - info.srWindow.Left + 1;
    rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    return columns > 0 && rows > 0;
  }

 private:
  // Copies cells of the model into the shadow, which is what Flush writes.
  void Store(const ScreenModel& model, int column, int row, int count) {
    int first = (row - 1) * kScreenColumns + (column - 1);
    for (int i = 0; i < count; ++i) {
      int c = (first + i) % kScreenColumns;
      int r = (first + i) / kScreenColumns;
      shadow_[r][c] = model.cells[r][c];
      if (c < dirty_from_[r]) dirty_from_[r] = c;
      if (c > dirty_to_[r]) dirty_to_[r] = c;
    }
  }

  void StoreAll(const ScreenModel& model) { Store(model, 1, 1, kScreenRows * kScreenColumns); }

  // The model went up one row.  Before the first ClearScreen the rows
  // written so far stay where they are in the buffer and the model moves
  // one row down it; afterwards the 80x25 area is painted again.
  void Scroll(const ScreenModel& model) {
    if (anchored_) {
      StoreAll(model);
      return;
    }
    Flush();
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(out_, &info) && origin_y_ + kScreenRows >= info.dwSize.Y) {
      // At the end of the buffer: its rows go up one instead.
      SMALL_RECT moved{0, 1, static_cast<SHORT>(info.dwSize.X - 1),
                       static_cast<SHORT>(info.dwSize.Y - 1)};
      CHAR_INFO fill = CellInfo(model.cells[kScreenRows - 1][0]);
      ScrollConsoleScreenBufferW(out_, &moved, nullptr, COORD{0, 0}, &fill);
    } else {
      ++origin_y_;
    }
    for (int r = 0; r + 1 < kScreenRows; ++r) {
      for (int c = 0; c < kScreenColumns; ++c) shadow_[r][c] = shadow_[r + 1][c];
    }
    // The new row is blank in the model's attribute, across the row.
    Store(model, 1, kScreenRows, kScreenColumns);
  }

  void WriteRow(int r, int from, int to) {
    int y = origin_y_ + r;
    if (y < 0) return;  // above the buffer: the program started near its top
    CHAR_INFO cells[kScreenColumns];
    int count = to - from + 1;
    for (int i = 0; i < count; ++i) cells[i] = CellInfo(shadow_[r][from + i]);
    SMALL_RECT area{static_cast<SHORT>(origin_x_ + from), static_cast<SHORT>(y),
                    static_cast<SHORT>(origin_x_ + to), static_cast<SHORT>(y)};
    WriteConsoleOutputW(out_, cells, COORD{static_cast<SHORT>(count), 1}, COORD{0, 0}, &area);
  }

  HANDLE in_;
  HANDLE out_;
  WORD shell_attr_;
  int origin_x_ = 0;
  int origin_y_ = 0;  // the buffer row of model row 1; negative near the top
  bool anchored_ = false;
  ScreenCell shadow_[kScreenRows][kScreenColumns];
  int dirty_from_[kScreenRows] = {kScreenColumns, kScreenColumns, kScreenColumns, kScreenColumns,
                                  kScreenColumns, kScreenColumns, kScreenColumns, kScreenColumns,
                                  kScreenColumns, kScreenColumns, kScreenColumns, kScreenColumns,
                                  kScreenColumns, kScreenColumns, kScreenColumns, kScreenColumns,
                                  kScreenColumns, kScreenColumns, kScreenColumns, kScreenColumns,
                                  kScreenColumns, kScreenColumns, kScreenColumns, kScreenColumns,
                                  kScreenColumns};
  int dirty_to_[kScreenRows] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  int cursor_column_ = 1;
  int cursor_row_ = kScreenRows;
  bool cursor_moved_ = false;
  std::deque<char> codes_;
};

HANDLE OpenConsoleHandle(const char* name) {
  return CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING, 0, nullptr);
}

}  // namespace

std::unique_ptr<ConsoleDevice> OpenTerminalDevice(int& column, int& row) {
  // The console itself, whatever standard input and output are.
  HANDLE out = OpenConsoleHandle("CONOUT$");
  if (out == INVALID_HANDLE_VALUE) return nullptr;
  HANDLE in = OpenConsoleHandle("CONIN$");
  DWORD mode = 0;
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (in == INVALID_HANDLE_VALUE || !GetConsoleMode(in, &mode) ||
      !GetConsoleScreenBufferInfo(out, &info)) {
    if (in != INVALID_HANDLE_VALUE) CloseHandle(in);
    CloseHandle(out);
    return nullptr;
  }
  if (g_input != INVALID_HANDLE_VALUE) RestoreConsole();
  g_input = in;
  g_saved_input_mode = mode;
  if (!g_hook_added) {
    AddExitHook(RestoreConsole);
    g_hook_added = true;
  }
  // Keys as events: no line editing or echo, no escape sequences for keys;
  // Ctrl-C still goes to the control handler as Ctrl-Break.
  DWORD keys = (mode | ENABLE_PROCESSED_INPUT) &
               ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | 0x0200 /* VT input */);
  if (keys != mode && SetConsoleMode(in, keys)) g_input_mode_changed = true;
  // Where the shell left the cursor is not asked: column 1 of the last
  // row is where a command's output starts.
  column = 1;
  row = kScreenRows;
  return std::make_unique<ConsoleWindowDevice>(in, out, info);
}

bool StandardStreamIsTerminal(StandardStream stream) {
  HANDLE h = GetStdHandle(stream == StandardStream::kInput ? STD_INPUT_HANDLE : STD_ERROR_HANDLE);
  DWORD mode = 0;
  // Only a console handle has a console mode.
  return g_input != INVALID_HANDLE_VALUE && h != nullptr && h != INVALID_HANDLE_VALUE &&
         GetConsoleMode(h, &mode);
}

// No terminal descriptions on Windows: the console gives scan codes.
std::vector<KeySequence> TerminalKeySequences(const char*) { return {}; }
