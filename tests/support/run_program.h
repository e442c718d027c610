// Runs the built zarn_top for end-to-end tests: in a given directory,
// without a controlling terminal (a new session), with the given standard
// input, capturing standard output, standard error and the exit status.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct ProgramResult {
  int status = -1;      // exit status, or 128 + signal number
  std::string out;      // standard output (only the fatal error line)
  std::string err;      // standard error (the console without a terminal)
};

class TempDir;

// A program run through the shell in the folder cwd with no input, its
// standard output and standard error captured in dir's files .out and
// .err.  program is shell text, quoted already (a prefix such as
// "timeout 20 " may stand before it); each of args is quoted here.
ProgramResult RunCaptured(const TempDir& dir, const std::string& cwd, const std::string& program,
                          const std::vector<std::string>& args);

// args exclude the program name.  prefix, when set, is put before the
// program (for example {"setpriv", "--reuid=nobody", ...}).
ProgramResult RunZarnTop(const std::string& dir,
                         const std::vector<std::string>& args,
                         const std::string& input = "",
                         const std::vector<std::string>& prefix = {});

// The program started in the background, for tests that act on it while
// it runs (a signal once its progress line shows).  Standard input is
// empty; a run still going when the object goes is killed.
class RunningZarnTop {
 public:
  RunningZarnTop(const std::string& dir, const std::vector<std::string>& args,
                 const std::vector<std::string>& prefix = {});
  ~RunningZarnTop();
  RunningZarnTop(const RunningZarnTop&) = delete;
  RunningZarnTop& operator=(const RunningZarnTop&) = delete;

  // Collects the output until done() holds; false after timeout_ms.
  bool WaitUntil(const std::function<bool()>& done, int timeout_ms);
  // Until text shows on standard error.
  bool WaitForError(const std::string& text, int timeout_ms);
  void Signal(int sig) const;
  // Waits for the end; a run that does not end within timeout_ms is
  // killed (status 128 + 9).
  ProgramResult Finish(int timeout_ms);

 private:
  void Collect(int timeout_ms);
  int pid_ = -1;
  int out_fd_ = -1;
  int err_fd_ = -1;
  ProgramResult result_;
};

// The path of the built program.
std::string ZarnTopBinary();
