// Windows handles kept in the int fields of DosFile and OutputFile.  A
// kernel handle has 32 significant bits (Windows keeps them so for 32-bit
// code), so HandleToLong and LongToHandle carry it without loss; -1 stays
// "no file".
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// windows.h names DeleteFileA so; the DOS file services use the name.
#undef DeleteFile

inline HANDLE HandleOf(int fd) { return LongToHandle(fd); }

// -1 when the handle does not fit a non-negative int.
inline int FdOf(HANDLE handle) {
  long value = HandleToLong(handle);
  return value < 0 ? -1 : static_cast<int>(value);
}

// The names in the DOS files are OEM bytes (code page 437 on a US system),
// as DOS wrote them; the ANSI file functions take and give them so from
// the first call on.
inline void UseOemFileNames() {
  static const bool set = (SetFileApisToOEM(), true);
  (void)set;
}
