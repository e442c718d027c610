#include <new>

#include "process/ctrl_break.h"
#include "files/dos_error.h"
#include "process/exit_hooks.h"
#include "files/run_error.h"
#include "process/standard_streams.h"
#include "run/run_sequence.h"

namespace {

// Memory set aside at the start and given back when an allocation fails,
// so that the way out (the exit hooks, the error line) has room to work.
char* g_reserve = nullptr;
constexpr std::size_t kReserveBytes = 64 * 1024;

// An allocation that fails ends the run as DOS's heap overflow does:
// error 203 through the run-time error exit, the terminal put back and the
// unfinished temporary files removed.  It never returns, so no
// std::bad_alloc is ever thrown.
void OnHeapOverflow() {
  delete[] g_reserve;
  g_reserve = nullptr;
  RunError(UnnamedFailure(kDosOutOfMemory), FileStep::kMemory);
}

}  // namespace

int main(int argc, char** argv) {
  OpenClosedStandardStreams();
  // The handler comes first: without room even for the reserve, the run
  // ends with 203 as any later allocation failure does.
  std::set_new_handler(OnHeapOverflow);
  g_reserve = new char[kReserveBytes];
  int status = 0;
  try {
    status = RunZarnTop(argc, argv);
  } catch (const std::bad_alloc&) {
    // An array too large to ask for at all (std::bad_array_new_length)
    // is a heap overflow too.
    OnHeapOverflow();
  }
  // A Ctrl-Break that came during the last steps still takes effect.
  TakePendingBreak();
  RunExitHooks();
  return status;
}
