// hold_file FILE read|readwrite|all MS READY: a BBS showing a bulletin to a
// caller, for the Windows end-to-end step.  Opens FILE for reading with
// the share mode named (reading only; reading and writing; those and
// deletion), writes READY once it holds it, keeps it open MS
// milliseconds, then closes it.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: hold_file FILE read|readwrite|all MS READY\n");
    return 2;
  }
  DWORD share = FILE_SHARE_READ;
  if (std::strcmp(argv[2], "readwrite") == 0) share |= FILE_SHARE_WRITE;
  if (std::strcmp(argv[2], "all") == 0) share |= FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  HANDLE file = CreateFileA(argv[1], GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "hold_file: cannot open %s (error %lu)\n", argv[1], GetLastError());
    return 1;
  }
  HANDLE ready = CreateFileA(argv[4], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (ready != INVALID_HANDLE_VALUE) CloseHandle(ready);
  Sleep(static_cast<DWORD>(std::strtoul(argv[3], nullptr, 10)));
  CloseHandle(file);
  return 0;
}
