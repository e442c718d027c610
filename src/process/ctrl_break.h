// Ctrl-Break and the signals that end the program, on every host.  The
// break flag is set by the host's handler; the console looks at it in its
// writes and key reads, and the file services in every read request, so
// a break also ends a long scan or copy within one read.
#pragma once

// Ctrl-Break (SIGINT, SIGTERM, SIGHUP on a POSIX host) sets the flag; every
// other signal that would end the program puts the terminal back and
// removes pending temporary files first.
void InstallBreakHandlers();
bool BreakPending();

// How a pending break ends the program: the console gives its own ending
// ("^C" at the cursor, then EndAfterBreak).  Until one is given,
// EndAfterBreak.
void SetBreakEnding(void (*ending)());

// A pending break ends the program here, through the ending given: the
// file services call it before anything more is read, written or
// committed, the user scan before its tables are used, and the program at
// the end of the run.
void TakePendingBreak();

// Runs the exit hooks and ends the program with status 255.
[[noreturn]] void EndAfterBreak();
