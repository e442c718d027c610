// A pseudo-terminal that a test feeds as the program reads its other end
// (a file name linked to the terminal device), held for the life of the
// object.  Both ends are close-on-exec, so the program sees only the
// device it opens by name.
#pragma once

#include <string>
#include <string_view>

class PseudoTerminal {
 public:
  // raw: bytes pass as they are written (no line editing, no echo);
  // otherwise lines are edited as at a keyboard, echo off, so Ctrl-D at
  // the start of a line is an end of file for the reader.
  explicit PseudoTerminal(bool raw);
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  bool ok() const { return slave_fd_ >= 0; }
  // The device the program opens, "/dev/pts/N".
  const std::string& device() const { return device_; }
  // Writes all bytes to the terminal's input; false on an error or when
  // the reader takes nothing for 10 seconds.
  bool Feed(std::string_view bytes) const;
  // Waits until the reader has taken all that was fed; false after
  // timeout_ms.
  bool WaitUntilTaken(int timeout_ms) const;
  // Closes the terminal's controlling side: a reader waiting on the device
  // gets an input/output error.
  void HangUp();

 private:
  int master_fd_ = -1;
  int slave_fd_ = -1;
  std::string device_;
};
