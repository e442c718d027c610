// Threads that work beside the main one (the other readers of USERS.DAT).
// The program's signal handling was made for one thread: Ctrl-Break,
// hang-up, terminal stops and resizes must keep arriving where they always
// did.
#pragma once

// Called first by a helper thread: every asynchronous signal goes to the
// main thread, as in a program of one thread.  A fault of the helper's own
// code (SIGSEGV and the like) still reaches its handler.
void KeepAsyncSignalsFromThisThread();
