/*
 * Forks test children and collects them: RunInChild starts its function through StartChild, reads
 * the child's pipe to its end, then reaps it with WaitForChild.
 */
#include "support/child_process.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

pid_t StartChild(const std::function<int()>& fn) {
  std::fflush(nullptr);  // what is buffered is written once, by the parent
  pid_t pid = ::fork();
  // _exit flushes no stdio buffers, so fn must flush what it printed before it returns.
  if (pid == 0) ::_exit(fn());
  return pid;
}

int WaitForChild(pid_t pid, int options) {
  int status = 0;
  while (::waitpid(pid, &status, options) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

std::pair<int, std::string> RunInChild(const std::function<int()>& fn) {
  int fds[2];
  if (::pipe(fds) != 0) return {-1, ""};
  pid_t pid = StartChild([&] {
    ::close(fds[0]);
    ::dup2(fds[1], STDOUT_FILENO);
    return fn();
  });
  ::close(fds[1]);
  std::string out;
  char buf[256];
  ssize_t n;
  while ((n = ::read(fds[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
    if (n > 0) out.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  // Waiting comes after the reading: a child blocked on a full pipe would never exit.
  int status = WaitForChild(pid);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}
