// Work that must happen on every way out of the program: normal end, the
// run-time error exit, Ctrl-Break and fatal signals.  Hooks must be
// async-signal-safe (tcsetattr, unlink, write).
#pragma once

using ExitHook = void (*)();

// At most a handful of hooks; they run in reverse order of registration.
void AddExitHook(ExitHook hook);

// Runs every hook once; later calls do nothing.  Safe in a signal handler.
void RunExitHooks();
