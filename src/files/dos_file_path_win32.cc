// DOS file names on Windows are already host names: drive letters,
// backslashes and case-blind lookup are the system's own.
#include "files/dos_file.h"
#include "files/win32_handle.h"

std::string HostPath(std::string_view dos_name) {
  UseOemFileNames();
  return std::string(dos_name);
}

char HostSeparator() { return '\\'; }
