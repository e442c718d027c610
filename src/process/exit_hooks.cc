#include "process/exit_hooks.h"

#include <atomic>
#include <csignal>
#include <cstdlib>

namespace {

// A fixed array, so a signal handler never meets a half-grown container.
constexpr int kMaxHooks = 8;
ExitHook g_hooks[kMaxHooks] = {};
volatile std::sig_atomic_t g_hook_count = 0;
std::atomic_flag g_hooks_ran = ATOMIC_FLAG_INIT;
bool g_atexit_registered = false;

void RunExitHooksAtExit() { RunExitHooks(); }

}  // namespace

void AddExitHook(ExitHook hook) {
  if (hook == nullptr) return;
  // Too many hooks is a programming error; losing one silently would leave
  // a terminal raw or a temporary file behind.
  if (g_hook_count >= kMaxHooks) std::abort();
  g_hooks[g_hook_count] = hook;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_hook_count = g_hook_count + 1;
  // A normal end through exit() runs the hooks as well.
  if (!g_atexit_registered) {
    g_atexit_registered = true;
    std::atexit(RunExitHooksAtExit);
  }
}

void RunExitHooks() {
  if (g_hooks_ran.test_and_set()) return;
  for (int i = g_hook_count - 1; i >= 0; --i) g_hooks[i]();
}
