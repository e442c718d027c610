// Ctrl-Break on Windows: the console calls the control handler on a thread
// of its own; the handler sets the flag that the console looks at in its
// next write or key read, and wakes a wait for a key.
#include <atomic>
#include <cstdlib>

#include "process/break_event_win32.h"
#include "process/ctrl_break.h"
#include "process/exit_hooks.h"

namespace {

std::atomic<bool> break_flag{false};

BOOL WINAPI OnControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      break_flag = true;
      SetEvent(BreakEvent());
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      // The console window is going and the process with it once this
      // returns: nothing is saved, the temporary files go.
      break_flag = true;
      SetEvent(BreakEvent());
      RunExitHooks();
      ExitProcess(255);
    default:
      return FALSE;
  }
}

}  // namespace

HANDLE BreakEvent() {
  static HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  return event;
}

void InstallBreakHandlers() {
  BreakEvent();
  SetConsoleCtrlHandler(OnControl, TRUE);
}

bool BreakPending() { return break_flag; }

void EndAfterBreak() {
  RunExitHooks();
  std::_Exit(255);
}
