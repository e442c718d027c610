// The console devices of the program: the controlling terminal (one file
// per host) and the device used when there is none.
#pragma once

#include <memory>
#include <vector>

#include "console/console_device.h"
#include "console/key_decoder.h"

// The controlling terminal as a console device, or nullptr when there is
// none.  column and row get the terminal's cursor, where it can be asked.
std::unique_ptr<ConsoleDevice> OpenTerminalDevice(int& column, int& row);

// A terminal device on an open file descriptor: tests give it a
// pseudo-terminal, or a file to collect the bytes sent.  Terminal modes are
// changed (and put back) only when it is a terminal.  The descriptor stays
// the caller's.
std::unique_ptr<ConsoleDevice> TerminalDeviceOnFd(int fd);

// The key sequences terminfo names for the terminal type (arrows, Home,
// End, Ins, Del, PgUp, PgDn, F1-F12); empty when it knows none.
std::vector<KeySequence> TerminalKeySequences(const char* term);

// Standard error for the screen, standard input for the keys.
std::unique_ptr<ConsoleDevice> OpenNoTerminalDevice();

// The standard streams a console of a terminal takes over.
enum class StandardStream { kInput, kError };

// True when the standard stream is the terminal that OpenTerminalDevice
// opened (the shell's window, not a file, pipe, null device or another
// terminal); false when none was opened.
bool StandardStreamIsTerminal(StandardStream stream);

