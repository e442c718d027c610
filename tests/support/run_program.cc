/*
 * Starts zarn_top as a child with pipes on its standard streams and gathers what it prints, either
 * in one call that returns when the program is done or through an object that lets a test act
 * meanwhile. Both ways share StartProgram and read the pipes in a poll loop until end of file,
 * which comes only once no process holds a write end. The background object reads only inside its
 * waiting calls, and its output adds up in result_ until Finish returns it. RunCaptured goes
 * through the shell and files instead.
 */
#include "support/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <stdexcept>

#include "support/child_process.h"
#include "support/temp_dir.h"

#ifndef ZARN_TOP_BINARY
#define ZARN_TOP_BINARY "zarn_top"
#endif

std::string ZarnTopBinary() { return ZARN_TOP_BINARY; }

namespace {

// The program starts with its three standard streams only, whatever the
// test runner left open, so a test of the handle limit counts right.
void CloseOtherFiles() {
  // One call closes 3 and up; the loop below is for a system where it fails. With a limit of 1024
  // the loop closes 3 to 1023; an unknown limit, or one of 65536 or more, stops it at 65535.
  if (close_range(3, ~0u, 0) == 0) return;
  long max = sysconf(_SC_OPEN_MAX);
  for (int fd = 3; fd < (max > 0 && max < 65536 ? max : 65536); ++fd) close(fd);
}

// argv_s as the null-ended list execvp takes.
std::vector<char*> ArgvOf(std::vector<std::string>& argv_s) {
  std::vector<char*> argv;
  // The pointers lead into the strings of argv_s, which must stay alive and unchanged as long as
  // the list is used.
  for (auto& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);
  return argv;
}

// Starts the program in dir in a new session, so it has no controlling
// terminal and the console falls back to stderr; its standard streams are
// in (-1: /dev/null), out and err, and nothing else is open.
pid_t StartProgram(const std::string& dir, const std::vector<std::string>& args,
                   const std::vector<std::string>& prefix, int in, int out, int err) {
  std::vector<std::string> argv_s = prefix;
  // A prefix makes its own first word the command execvp looks up, and zarn_top becomes one of
  // that command's arguments.
  argv_s.push_back(ZarnTopBinary());
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<char*> argv = ArgvOf(argv_s);
  pid_t pid = StartChild([&] {
    setsid();
    // dup2 leaves the copies without the close-on-exec flag, so 0, 1 and 2 survive execvp although
    // the pipes were opened with O_CLOEXEC.
    dup2(in >= 0 ? in : open("/dev/null", O_RDONLY), 0);
    dup2(out, 1);
    dup2(err, 2);
    // Must follow the dup2 calls, as it closes the descriptors they copy from.
    CloseOtherFiles();
    if (chdir(dir.c_str()) != 0) return 126;
    execvp(argv[0], argv.data());
    // Reached only when execvp fails; 126 above marks a folder that could not be entered.
    return 127;
  });
  if (pid < 0) throw std::runtime_error("fork failed");
  return pid;
}

}  // namespace

ProgramResult RunZarnTop(const std::string& dir,
                         const std::vector<std::string>& args,
                         const std::string& input,
                         const std::vector<std::string>& prefix) {
  signal(SIGPIPE, SIG_IGN);  // the program may end before it reads its input
  int in_pipe[2], out_pipe[2], err_pipe[2];
  if (pipe2(in_pipe, O_CLOEXEC) || pipe2(out_pipe, O_CLOEXEC) ||
      pipe2(err_pipe, O_CLOEXEC))
    throw std::runtime_error("pipe failed");

  pid_t pid = StartProgram(dir, args, prefix, in_pipe[0], out_pipe[1], err_pipe[1]);
  // The child has its own copies. If the write ends of the output pipes stayed open here, the
  // reads below would never see end of file.
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);

  ProgramResult result;
  std::size_t written = 0;
  int in_fd = in_pipe[1];
  // With nothing to send, closing the write end at once gives the program end of file on its first
  // read.
  if (input.empty()) {
    close(in_fd);
    in_fd = -1;
  }
  int out_fd = out_pipe[0], err_fd = err_pipe[0];
  // Both outputs are read in one loop, so the program cannot stall on a full error pipe while only
  // standard output is being read. The end of the input does not end the loop.
  while (out_fd >= 0 || err_fd >= 0) {
    pollfd fds[3];
    int n = 0;
    if (out_fd >= 0) fds[n++] = {out_fd, POLLIN, 0};
    if (err_fd >= 0) fds[n++] = {err_fd, POLLIN, 0};
    if (in_fd >= 0) fds[n++] = {in_fd, POLLOUT, 0};
    // The 30 seconds count from the last activity, not from the start; a timeout or a poll error
    // ends the collecting.
    if (poll(fds, n, 30000) <= 0) break;
    for (int i = 0; i < n; ++i) {
      // Any event counts, POLLHUP too: a closed pipe then reads as 0 and is retired below.
      if (!fds[i].revents) continue;
      int fd = fds[i].fd;
      if (fd == in_fd) {
        ssize_t w = write(in_fd, input.data() + written, input.size() - written);
        if (w > 0) written += static_cast<std::size_t>(w);
        // All sent, or the reader is gone (EPIPE, as SIGPIPE is ignored). Closing tells the
        // program its input has ended.
        if (w < 0 || written == input.size()) {
          close(in_fd);
          in_fd = -1;
        }
        continue;
      }
      char buf[4096];
      ssize_t r = read(fd, buf, sizeof buf);
      if (r > 0) {
        (fd == out_fd ? result.out : result.err).append(buf, static_cast<std::size_t>(r));
      } else if (r == 0 || errno != EINTR) {
        close(fd);
        (fd == out_fd ? out_fd : err_fd) = -1;
      }
    }
  }
  // Still open when the program closed its outputs before taking all its input.
  if (in_fd >= 0) close(in_fd);
  if (out_fd >= 0) close(out_fd);
  if (err_fd >= 0) close(err_fd);
  int status = WaitForChild(pid);
  // For example, an end by SIGTERM (15) gives 143.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

RunningZarnTop::RunningZarnTop(const std::string& dir, const std::vector<std::string>& args,
                               const std::vector<std::string>& prefix) {
  int out_pipe[2], err_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) || pipe2(err_pipe, O_CLOEXEC))
    throw std::runtime_error("pipe failed");
  pid_ = StartProgram(dir, args, prefix, -1, out_pipe[1], err_pipe[1]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  out_fd_ = out_pipe[0];
  err_fd_ = err_pipe[0];
}

RunningZarnTop::~RunningZarnTop() {
  // Finish sets pid_ to -1 once the child is reaped, so a process number that may since belong to
  // another process is not killed here.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (out_fd_ >= 0) close(out_fd_);
  if (err_fd_ >= 0) close(err_fd_);
}

// One poll and at most one read of 4096 bytes per stream, so callers repeat it. A timeout changes
// nothing.
void RunningZarnTop::Collect(int timeout_ms) {
  pollfd fds[2];
  int n = 0;
  if (out_fd_ >= 0) fds[n++] = {out_fd_, POLLIN, 0};
  if (err_fd_ >= 0) fds[n++] = {err_fd_, POLLIN, 0};
  if (n == 0 || poll(fds, n, timeout_ms) <= 0) return;
  for (int i = 0; i < n; ++i) {
    if (!fds[i].revents) continue;
    // A reference to the member itself, so that setting it to -1 below takes the stream out of
    // later polls.
    int& fd = fds[i].fd == out_fd_ ? out_fd_ : err_fd_;
    char buf[4096];
    ssize_t r = read(fd, buf, sizeof buf);
    if (r > 0) {
      (&fd == &out_fd_ ? result_.out : result_.err).append(buf, static_cast<std::size_t>(r));
    } else if (r == 0 || errno != EINTR) {
      close(fd);
      fd = -1;
    }
  }
}

bool RunningZarnTop::WaitUntil(const std::function<bool()>& done, int timeout_ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // done() is tested before the clock, so a condition that already holds succeeds even with a
  // timeout of 0.
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    Collect(5);
  }
  return true;
}

bool RunningZarnTop::WaitForError(const std::string& text, int timeout_ms) {
  // Searches everything collected since the start, so text that came earlier, or split over two
  // reads, is found.
  return WaitUntil([&] { return result_.err.find(text) != std::string::npos; }, timeout_ms);
}

void RunningZarnTop::Signal(int sig) const {
  if (pid_ > 0) kill(pid_, sig);
}

ProgramResult RunningZarnTop::Finish(int timeout_ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  int status = 0;
  while (pid_ > 0) {
    pid_t got = waitpid(pid_, &status, WNOHANG);
    if (got == pid_) break;
    if (std::chrono::steady_clock::now() > end) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      break;
    }
    // Keeps the pipes drained while waiting; a program blocked on a full pipe would never end.
    Collect(5);
  }
  pid_ = -1;
  while (out_fd_ >= 0 || err_fd_ >= 0) Collect(100);
  result_.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result_;
}

ProgramResult RunCaptured(const TempDir& dir, const std::string& cwd, const std::string& program,
                          const std::vector<std::string>& args) {
  // The redirections added below belong to program alone: when cd fails, it does not run and the
  // status is that of cd.
  std::string command = "cd " + ShellQuoted(cwd) + " && " + program;
  for (const std::string& a : args) command += " " + ShellQuoted(a);
  command += " </dev/null >" + ShellQuoted(dir.File(".out")) + " 2>" + ShellQuoted(dir.File(".err"));
  ProgramResult result;
  result.status = Shell(command);
  result.out = dir.Read(".out");
  result.err = dir.Read(".err");
  return result;
}
