// Ctrl-Break on a Windows console: a child run of this test program waits
// for it, and the control handler makes the break take effect there ("^C",
// status 255).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "console/console.h"
#include "process/break_event_win32.h"
#include "process/ctrl_break.h"
#include "support/memory_console.h"

namespace {

constexpr char kChildVariable[] = "ZARN_BREAK_CHILD_READY";

BOOL WINAPI IgnoreBreak(DWORD) { return TRUE; }

// The child: only when the parent started it.
TEST(ConsoleBreakChild, WaitsForCtrlBreak) {
  const char* ready_name = std::getenv(kChildVariable);
  if (ready_name == nullptr) GTEST_SKIP() << "run by ConsoleBreak.CtrlBreakEndsTheRunWith255";
  InstallBreakHandlers();
  StartMemoryConsole("");
  HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, ready_name);
  ASSERT_NE(ready, nullptr);
  SetEvent(ready);
  WaitForSingleObject(BreakEvent(), 20000);
  TakePendingBreak();  // ends the program with 255 when the break came
}

TEST(ConsoleBreak, CtrlBreakEndsTheRunWith255) {
  DWORD mode = 0;
  HANDLE in = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                          nullptr, OPEN_EXISTING, 0, nullptr);
  bool console = in != INVALID_HANDLE_VALUE && GetConsoleMode(in, &mode);
  if (in != INVALID_HANDLE_VALUE) CloseHandle(in);
  if (!console) GTEST_SKIP() << "no console (run the tests on a terminal, e.g. under script)";

  std::string ready_name = "zarn-break-ready-" + std::to_string(GetCurrentProcessId());
  HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, ready_name.c_str());
  ASSERT_NE(ready, nullptr);
  char self[MAX_PATH];
  ASSERT_GT(GetModuleFileNameA(nullptr, self, MAX_PATH), 0u);
  std::string command = std::string("\"") + self + "\" --gtest_filter=ConsoleBreakChild.*";
  SetEnvironmentVariableA(kChildVariable, ready_name.c_str());
  STARTUPINFOA start{};
  start.cb = sizeof start;
  PROCESS_INFORMATION child{};
  // A process group of its own, so that the break reaches the child alone.
  BOOL started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE,
                                CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &start, &child);
  SetEnvironmentVariableA(kChildVariable, nullptr);
  ASSERT_TRUE(started);
  ASSERT_EQ(WaitForSingleObject(ready, 20000), WAIT_OBJECT_0);
  // To every process on the console; this one lets it pass.
  SetConsoleCtrlHandler(IgnoreBreak, TRUE);
  if (!GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, 0)) {
    TerminateProcess(child.hProcess, 1);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    CloseHandle(ready);
    SetConsoleCtrlHandler(IgnoreBreak, FALSE);
    GTEST_SKIP() << "this console cannot send Ctrl-Break (wine's console on a terminal)";
  }
  if (WaitForSingleObject(child.hProcess, 20000) != WAIT_OBJECT_0) {
    TerminateProcess(child.hProcess, 1);
    ADD_FAILURE() << "the child did not end after Ctrl-Break";
  }
  DWORD status = 0;
  GetExitCodeProcess(child.hProcess, &status);
  EXPECT_EQ(status, 255u);
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  CloseHandle(ready);
  SetConsoleCtrlHandler(IgnoreBreak, FALSE);
}

}  // namespace
