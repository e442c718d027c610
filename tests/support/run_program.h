// Runs the built zarn_top for end-to-end tests: in a given directory,
// without a controlling terminal (a new session), with the given standard
// input, capturing standard output, standard error and the exit status.
#pragma once

#include <string>
#include <vector>

struct ProgramResult {
  int status = -1;      // exit status, or 128 + signal number
  std::string out;      // standard output (only the fatal error line)
  std::string err;      // standard error (the console without a terminal)
};

// args exclude the program name.  prefix, when set, is put before the
// program (for example {"setpriv", "--reuid=nobody", ...}).
ProgramResult RunZarnTop(const std::string& dir,
                         const std::vector<std::string>& args,
                         const std::string& input = "",
                         const std::vector<std::string>& prefix = {});

// The path of the built program.
std::string ZarnTopBinary();
