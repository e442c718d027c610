#include "process/helper_thread.h"

#include <pthread.h>
#include <signal.h>

#include <initializer_list>

void KeepAsyncSignalsFromThisThread() {
  sigset_t set;
  sigfillset(&set);
  // Raised by the thread's own instructions: blocked, the kernel would end
  // the process without the handler that puts the terminal back.
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT}) sigdelset(&set, sig);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}
