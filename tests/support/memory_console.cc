/*
 * Runs the console without a terminal: the device takes keys from a string, counts bells and
 * ignores drawing calls. Device and free functions share one global state, so a test reads or
 * changes it without holding the device.
 */
#include "support/memory_console.h"

#include <memory>
#include <string>

#include "console/console.h"
#include "console/console_device.h"

namespace {

struct MemoryState {
  std::string keys;
  std::size_t next = 0;
  int bells = 0;
  int columns = kScreenColumns;
  int rows = kScreenRows;
};

MemoryState memory;

class MemoryDevice : public ConsoleDevice {
 public:
  void Glyph(const ScreenModel&, int, int) override {}
  void Moved(const ScreenModel&, CursorMotion, bool) override {}
  void Bell() override { ++memory.bells; }
  void Cleared(const ScreenModel&) override {}
  void CellsPut(const ScreenModel&, int, int, int) override {}
  void Flush() override {}
  int ReadKey(const ScreenModel&) override {
    if (memory.next >= memory.keys.size()) throw KeysExhausted{};
    // The cast keeps bytes from 128 up positive: 0xE0 gives 224 even where char is signed.
    return static_cast<std::uint8_t>(memory.keys[memory.next++]);
  }
  // Skips the unread keys, so the next ReadKey throws KeysExhausted.
  void DiscardInput() override { memory.next = memory.keys.size(); }
  bool TerminalSize(int& columns, int& rows) override {
    columns = memory.columns;
    rows = memory.rows;
    return true;
  }
};

}  // namespace

void StartMemoryConsole(std::string_view keys) {
  // Everything is reset here, so SetMemoryConsoleSize takes effect only when called after this.
  memory = MemoryState{};
  memory.keys = std::string(keys);
  StartConsoleOn(std::make_unique<MemoryDevice>(), 1, 1);
}

int MemoryConsoleBells() { return memory.bells; }

void SetMemoryConsoleSize(int columns, int rows) {
  memory.columns = columns;
  memory.rows = rows;
}
