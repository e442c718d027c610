// The tests start the program and send it Ctrl-C, SIGTERM, SIGHUP and the
// other signals that end it.  A
// signal ignored by whatever started the tests (a CI job run in the
// background, nohup) would be inherited and stay ignored by the program,
// which rightly keeps such signals ignored; so the test processes begin
// with the dispositions of an ordinary terminal session.
#include <signal.h>

#include <initializer_list>

namespace {

struct DefaultSignals {
  DefaultSignals() {
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU,
                    SIGVTALRM, SIGPROF, SIGTRAP, SIGSYS})
      signal(sig, SIG_DFL);
  }
} const kDefaultSignals;

}  // namespace
