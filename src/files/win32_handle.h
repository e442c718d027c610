// Windows handles kept in the HostHandle of DosFile and OutputFile: the
// value is the HANDLE itself, so INVALID_HANDLE_VALUE is "no file".
#pragma once

#include <cstdint>

#include "files/dos_file.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// windows.h names DeleteFileA so; the DOS file services use the name.
#undef DeleteFile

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
