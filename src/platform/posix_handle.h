// POSIX descriptors kept in the HostHandle of DosFile and OutputFile; -1
// is "no file" on both sides.
#pragma once

#include "platform/dos_file.h"

inline int FdOf(HostHandle handle) { return static_cast<int>(handle.value); }

inline HostHandle HostHandleOf(int fd) { return HostHandle{fd}; }
