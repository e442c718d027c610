// Break signals: caught as Ctrl-Break, unless the run began with them
// ignored (nohup, a shell's background job), when they stay ignored.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include "process/ctrl_break.h"
#include "support/child_process.h"

namespace {

// In a child process: the signal's disposition at start, the handlers,
// then the signal.  Exit 1 when a break is pending afterwards, 0 when not.
int BreakAfter(int sig, bool ignored_at_start) {
  int status = WaitForChild(StartChild([=] {
    signal(sig, ignored_at_start ? SIG_IGN : SIG_DFL);
    InstallBreakHandlers();
    raise(sig);
    return BreakPending() ? 1 : 0;
  }));
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

TEST(BreakSignals, CaughtUnlessIgnoredAtStart) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    EXPECT_EQ(BreakAfter(sig, false), 1) << "signal " << sig;
    EXPECT_EQ(BreakAfter(sig, true), 0) << "signal " << sig;
  }
}

}  // namespace
