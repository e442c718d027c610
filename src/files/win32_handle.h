// Windows handles kept in the HostHandle of DosFile and OutputFile: the
// value is the HANDLE itself, so INVALID_HANDLE_VALUE is "no file".
#pragma once

#include <cstdint>

#include "files/dos_file.h"

#include "process/windows_api_win32.h"

inline HANDLE HandleOf(HostHandle handle) { return reinterpret_cast<HANDLE>(handle.value); }

inline HostHandle HostHandleOf(HANDLE handle) {
  return HostHandle{reinterpret_cast<std::intptr_t>(handle)};
}

// The names in the DOS files are OEM bytes (code page 437 on a US system),
// as DOS wrote them; the ANSI file functions take and give them so from
// the first call on.
inline void UseOemFileNames() {
  static const bool set = (SetFileApisToOEM(), true);
  (void)set;
}
