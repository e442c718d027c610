// Ctrl-Break and the fatal signals.  The handlers do only async-signal-safe
// work: the break handler sets a flag that the console looks at in its next
// write or key read; the fatal handler puts the terminal back and lets the
// signal end the program as it would have.
#include <signal.h>
#include <unistd.h>

#include "platform/exit_hooks.h"
#include "platform/terminal.h"

namespace {

volatile sig_atomic_t break_flag = 0;

void OnBreakSignal(int) { break_flag = 1; }

void OnFatalSignal(int sig) {
  RunExitHooks();
  // The handler was reset on entry, so the signal, delivered again when
  // the handler returns, ends the program with its usual status.
  raise(sig);
}

void Install(int sig, void (*handler)(int), int flags) {
  // A signal ignored when the run began stays ignored, as nohup and a
  // shell's background jobs expect: "nohup zarn_top -ALL &" must finish
  // after its terminal has gone.
  struct sigaction old {};
  if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a read blocked waiting for a key returns EINTR, so the
  // break takes effect at once.
  action.sa_flags = flags;
  sigaction(sig, &action, nullptr);
}

}  // namespace

void InstallBreakHandlers() {
  // Standard error read by nobody any more must not end the run halfway;
  // such a write just fails.
  signal(SIGPIPE, SIG_IGN);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) Install(sig, OnBreakSignal, 0);
  for (int sig : {SIGSEGV, SIGABRT, SIGQUIT, SIGBUS, SIGFPE, SIGILL}) {
    Install(sig, OnFatalSignal, SA_RESETHAND);
  }
}

bool BreakPending() { return break_flag != 0; }

void EndAfterBreak() {
  RunExitHooks();
  _exit(255);
}
