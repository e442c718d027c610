// The console on the controlling terminal.
#include "platform/terminal.h"

std::unique_ptr<ConsoleDevice> OpenTerminalDevice(int&, int&) {
  return nullptr;  // the terminal device is being written; standard error until then
}
