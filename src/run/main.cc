#include "console/console.h"
#include "platform/exit_hooks.h"
#include "run/run_sequence.h"

int main(int argc, char** argv) {
  int status = RunZarnTop(argc, argv);
  // A Ctrl-Break that came during the last steps still takes effect.
  CheckBreak();
  RunExitHooks();
  return status;
}
