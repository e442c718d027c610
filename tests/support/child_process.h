// Child processes for the tests: a piece of the program run in a child,
// for the steps that end the process (the run-time error exit, another
// user's rights, signals, a terminal of its own), and the built program
// started in one (run_program.h).  Every test forks through StartChild.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <utility>

// Starts fn in a child process that ends with fn's result; the child never
// returns into the test framework.  The child's pid, or -1.
pid_t StartChild(const std::function<int()>& fn);

// Waits for the child (options as waitpid's, say WUNTRACED); its wait
// status, or -1 when there is no such child.
int WaitForChild(pid_t pid, int options = 0);

// Runs fn in a child with standard output on a pipe; the child's exit
// status (fn's result, or the code it exited with; -1 after a signal) and
// everything it wrote there.
std::pair<int, std::string> RunInChild(const std::function<int()>& fn);
