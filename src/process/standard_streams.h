// The standard streams as raw bytes: standard output for the run-time
// error line (no text-mode translation on any host, so its CR LF arrives
// as written), standard error and standard input for the console when
// there is no terminal.
#pragma once

#include <cstddef>

// Called first of all, before any file is opened: a standard stream that
// was closed (zarn_top >&- under cron) is opened on the null device, so
// that no file of the run can take its place and receive the fatal line
// or console text meant for it.
void OpenClosedStandardStreams();

// Writes all size bytes, or as many as standard output takes; a closed or
// failing standard output is no reason to stop the exit that follows.
// Safe in a signal handler.
void WriteStandardOutput(const char* bytes, std::size_t size);

// The same for standard error: nowhere to show a message is no reason to
// stop the run.
void WriteStandardError(const char* bytes, std::size_t size);

// How a line of plain text on standard error ends: the host's own text
// line end ("\n", CR LF on Windows, as the fatal line there).
extern const char kStandardErrorLineEnd[];

// What a read of input gives instead of a byte or a key: standard input
// here, and above it the key decoder and the console's devices, which pass
// these on unchanged.
constexpr int kInputEnded = -1;        // end of file, a closed pipe or a
                                       // hung-up terminal, no input at all
constexpr int kInputInterrupted = -2;  // a signal came while waiting

// One byte of standard input (0 to 255), or kInputEnded or
// kInputInterrupted.
int ReadStandardInputByte();

// Drops what standard input holds unread, where the host can (a terminal).
void DiscardStandardInput();

// For a tool that writes to standard output through the C library
// (zarn_preview): its bytes go out as written, with no text-mode
// translation (Windows would turn LF into CR LF), and a Windows console
// that is standard output shows ANSI sequences and UTF-8 (Windows 10's
// console; its modes are put back at exit).  Nothing to do on POSIX.
void PrepareStandardOutputForAnsi();
