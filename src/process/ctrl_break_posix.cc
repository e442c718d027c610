// Ctrl-Break and the signals that end the program.  The handlers do only
// async-signal-safe work: the break handler sets a flag that the console
// and the file services look at; the ending handler puts the terminal back,
// removes pending temporary files and lets the signal end the program as
// it would have.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <initializer_list>

#include "process/ctrl_break.h"
#include "process/exit_hooks.h"

namespace {

// Lock-free, so the handler may set it, and atomic, because the helper
// threads of the user scan read it too.
std::atomic<int> break_flag{0};
static_assert(std::atomic<int>::is_always_lock_free);

void OnBreakSignal(int) { break_flag.store(1); }

void OnEndingSignal(int sig) {
  RunExitHooks();
  // The handler was reset on entry, so the signal, delivered again when
  // the handler returns, ends the program with its usual status.
  raise(sig);
}

// Every signal whose default action ends the process, but for the three of
// Ctrl-Break and the two that are ignored: the faults, the ones a user or
// the system sends (USR1, ALRM, XCPU, ...) and the real-time ones.
constexpr int kEndingSignals[] = {
    SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGSEGV, SIGSYS,
    SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF,
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
#ifdef SIGLOST
    SIGLOST,
#endif
};

// mask_all: every other signal waits while the handler runs, so the exit
// hooks are not cut short by a second signal.
void Install(int sig, void (*handler)(int), int flags, bool mask_all) {
  // A signal ignored when the run began stays ignored, as nohup and a
  // shell's background jobs expect: "nohup zarn_top -ALL &" must finish
  // after its terminal has gone.
  struct sigaction old {};
  if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = handler;
  if (mask_all) {
    sigfillset(&action.sa_mask);
  } else {
    sigemptyset(&action.sa_mask);
  }
  // No SA_RESTART: a read blocked waiting for a key or a slow device
  // returns EINTR, so the break takes effect at once.
  action.sa_flags = flags;
  sigaction(sig, &action, nullptr);
}

}  // namespace

void InstallBreakHandlers() {
  // Standard error read by nobody any more must not end the run halfway;
  // such a write just fails.  A write past the file-size limit fails too
  // (and ends the run with 101, as on a full disk) instead of killing it
  // with a temporary file left behind.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) Install(sig, OnBreakSignal, 0, false);
  for (int sig : kEndingSignals) Install(sig, OnEndingSignal, SA_RESETHAND, true);
#ifdef SIGRTMIN
  // SIGRTMIN and SIGRTMAX are calls: the C library keeps the first few
  // real-time signals for itself.
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
    Install(sig, OnEndingSignal, SA_RESETHAND, true);
#endif
}

bool BreakPending() { return break_flag.load() != 0; }

void EndAfterBreak() {
  RunExitHooks();
  _exit(255);
}
