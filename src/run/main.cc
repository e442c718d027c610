#include "console/console.h"
#include "platform/exit_hooks.h"
#include "platform/standard_streams.h"
#include "run/run_sequence.h"

int main(int argc, char** argv) {
  OpenClosedStandardStreams();
  int status = RunZarnTop(argc, argv);
  // A Ctrl-Break that came during the last steps still takes effect.
  CheckBreak();
  RunExitHooks();
  return status;
}
