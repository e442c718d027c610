// Runs a piece of the program in a child process, for the steps that end
// the process (the run-time error exit, another user's rights).
#pragma once

#include <functional>
#include <string>
#include <utility>

// Runs fn in a child with standard output on a pipe; the child's exit
// status (fn's result, or the code it exited with; -1 after a signal) and
// everything it wrote there.
std::pair<int, std::string> RunInChild(const std::function<int()>& fn);
