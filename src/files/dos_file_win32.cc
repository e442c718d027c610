// Opening, reading, closing and deleting DOS files on Windows.
#include <climits>

#include "process/ctrl_break.h"
#include "files/dos_file_host.h"
#include "files/win32_handle.h"

namespace {

DosError LastError(FileOp op, const std::string& path = std::string()) {
  return DosErrorFor(HostError{static_cast<int>(GetLastError())}, op, path);
}

DosError Refused(FileOp op, const std::string& path) {
  return DosErrorFor(HostError{ERROR_ACCESS_DENIED}, op, path);
}

}  // namespace

// Deny none (the BBS may read, write, rename or delete the file
// meanwhile); a directory is refused with 5 as DOS refuses it, and so is a
// pipe, which would make the run wait.
DosError HostOpenExisting(std::string_view name, NameForm form, DosFile& file) {
  std::string path = form == NameForm::kDos ? HostPath(name) : std::string(name);
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastError(FileOp::kOpen, path);
  DWORD type = GetFileType(h);
  if (type != FILE_TYPE_DISK && type != FILE_TYPE_CHAR) {
    CloseHandle(h);
    return Refused(FileOp::kOpen, path);
  }
  file.handle = HostHandleOf(h);
  return kDosOk;
}

namespace {

// Read requests until count bytes arrived or the end of the file: from the
// file position, or from offset on when one is given (on a handle opened
// for synchronous use the offset is taken from the OVERLAPPED and the call
// still waits for the data).  With take_break a Ctrl-Break ends the run
// within one read request; the user scan's helper threads read at offsets
// and leave breaks to the main thread.
DosError ReadRequests(HANDLE h, void* buffer, std::size_t count, const std::uint64_t* offset,
                      bool take_break, std::size_t& got) {
  got = 0;
  char* bytes = static_cast<char*>(buffer);
  while (got < count) {
    std::size_t left = count - got;
    DWORD chunk = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
    OVERLAPPED at{};
    if (offset != nullptr) {
      const std::uint64_t from = *offset + got;
      at.Offset = static_cast<DWORD>(from & 0xFFFFFFFFu);
      at.OffsetHigh = static_cast<DWORD>(from >> 32);
    }
    DWORD n = 0;
    BOOL ok = ::ReadFile(h, bytes + got, chunk, &n, offset != nullptr ? &at : nullptr);
    DWORD err = ok ? 0 : GetLastError();
    if (take_break) TakePendingBreak();
    if (!ok) {
      if (err == ERROR_HANDLE_EOF) break;
      return DosErrorFor(HostError{static_cast<int>(err)}, FileOp::kRead, std::string());
    }
    if (n == 0) break;
    got += n;
  }
  return kDosOk;
}

}  // namespace

DosError HostReadFile(DosFile& file, void* buffer, std::size_t count, std::size_t& got) {
  return ReadRequests(HandleOf(file.handle), buffer, count, nullptr, true, got);
}

DosError HostReadFileAt(DosFile& file, std::uint64_t offset, void* buffer, std::size_t count,
                        std::size_t& got) {
  return ReadRequests(HandleOf(file.handle), buffer, count, &offset, false, got);
}

bool ReadsAtOffsets(const DosFile& file) {
  // A console or a pipe is read in order only.
  return GetFileType(HandleOf(file.handle)) == FILE_TYPE_DISK;
}

std::uint64_t OpenFileSize(const DosFile& file) {
  HANDLE h = HandleOf(file.handle);
  LARGE_INTEGER size;
  if (GetFileType(h) != FILE_TYPE_DISK || !GetFileSizeEx(h, &size) || size.QuadPart < 0) return 0;
  return static_cast<std::uint64_t>(size.QuadPart);
}

DosError HostCloseFile(DosFile& file) {
  HostHandle handle = file.handle;
  file.handle = HostHandle{};
  if (!IsOpen(handle))
    return DosErrorFor(HostError{ERROR_INVALID_HANDLE}, FileOp::kClose, std::string());
  if (!CloseHandle(HandleOf(handle))) return LastError(FileOp::kClose);
  return kDosOk;
}

DosError HostDeleteFile(std::string_view dos_name) {
  // Nothing is removed once a Ctrl-Break has come.
  TakePendingBreak();
  std::string path = HostPath(dos_name);
  // Only files are deleted, as on DOS.
  DWORD attrs = GetFileAttributesA(path.c_str());
  if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY))
    return Refused(FileOp::kDelete, path);
  if (!DeleteFileA(path.c_str())) return LastError(FileOp::kDelete, path);
  return kDosOk;
}

std::string CurrentDirectory() {
  UseOemFileNames();
  std::string dir(MAX_PATH, '\0');
  for (;;) {
    DWORD n = GetCurrentDirectoryA(static_cast<DWORD>(dir.size()), dir.data());
    if (n == 0) return ".";
    if (n < dir.size()) {
      dir.resize(n);
      return dir;
    }
    dir.resize(n);  // n is the size needed, its terminating zero included
  }
}
