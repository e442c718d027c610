// The console device for tests: the cell model only, keys from a string.
#pragma once

#include <string_view>

// An in-memory console whose keys come from the given bytes.  When the
// keys run out, ReadKeyCode throws KeysExhausted instead of ending the
// program, so a test can tell that the code under test wanted more keys.
// The screen starts blank in attribute 7 with the cursor at (1,1), and
// ConsoleAttr is 7.
void StartMemoryConsole(std::string_view keys);
struct KeysExhausted {};

// How often the bell sounded since StartMemoryConsole.
int MemoryConsoleBells();
// The size the memory console reports as its terminal size (80x25 unless
// set), for code that checks ConsoleTooSmall.
void SetMemoryConsoleSize(int columns, int rows);
