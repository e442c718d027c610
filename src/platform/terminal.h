// The host side of the console: the controlling terminal, the device used
// when there is none, and Ctrl-Break.
#pragma once

#include <memory>

#include "console/console_device.h"

// The controlling terminal as a console device, or nullptr when there is
// none.  column and row get the terminal's cursor, where it can be asked.
std::unique_ptr<ConsoleDevice> OpenTerminalDevice(int& column, int& row);

// A terminal device on an open terminal file descriptor (tests give it one
// end of a pseudo-terminal).  The descriptor stays the caller's.
std::unique_ptr<ConsoleDevice> TerminalDeviceOnFd(int fd);

// Standard error for the screen, standard input for the keys.
std::unique_ptr<ConsoleDevice> OpenNoTerminalDevice();

// SIGINT, SIGTERM and SIGHUP set the Ctrl-Break flag; SIGSEGV, SIGABRT and
// SIGQUIT put the terminal back and end the program as they would have.
void InstallBreakHandlers();
bool BreakPending();

// Runs the exit hooks and ends the program with status 255.
[[noreturn]] void EndAfterBreak();
