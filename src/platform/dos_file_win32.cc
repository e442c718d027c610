// Opening, reading, closing and deleting DOS files on Windows.
#include <climits>

#include "platform/ctrl_break.h"
#include "platform/dos_file_host.h"
#include "platform/win32_handle.h"

namespace {

int LastError(FileOp op, const std::string& path = std::string()) {
  return DosErrorFor(static_cast<int>(GetLastError()), op, path);
}

}  // namespace

// Deny none (the BBS may read, write, rename or delete the file
// meanwhile); a directory is refused with 5 as DOS refuses it, and so is a
// pipe, which would make the run wait.
int HostOpenExisting(std::string_view name, NameForm form, DosFile& file) {
  std::string path = form == NameForm::kDos ? HostPath(name) : std::string(name);
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastError(FileOp::kOpen, path);
  DWORD type = GetFileType(h);
  if (type != FILE_TYPE_DISK && type != FILE_TYPE_CHAR) {
    CloseHandle(h);
    return DosErrorFor(ERROR_ACCESS_DENIED, FileOp::kOpen, path);
  }
  file.handle = HostHandleOf(h);
  return 0;
}

// A Ctrl-Break ends the run within one read request.
int HostReadFile(DosFile& file, void* buffer, std::size_t count, std::size_t& got) {
  got = 0;
  char* bytes = static_cast<char*>(buffer);
  while (got < count) {
    std::size_t left = count - got;
    DWORD chunk = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
    DWORD n = 0;
    BOOL ok = ::ReadFile(HandleOf(file.handle), bytes + got, chunk, &n, nullptr);
    DWORD err = ok ? 0 : GetLastError();
    TakePendingBreak();
    if (!ok) {
      SetLastError(err);
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      return LastError(FileOp::kRead);
    }
    if (n == 0) break;
    got += n;
  }
  return 0;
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

int HostReadFileAt(DosFile& file, std::uint64_t offset, void* buffer, std::size_t count,
               std::size_t& got) {
  got = 0;
  char* bytes = static_cast<char*>(buffer);
  while (got < count) {
    std::size_t left = count - got;
    DWORD chunk = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
    // On a handle opened for synchronous use the offset is taken from the
    // OVERLAPPED and the call still waits for the data.
    OVERLAPPED at{};
    const std::uint64_t from = offset + got;
    at.Offset = static_cast<DWORD>(from & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(from >> 32);
    DWORD n = 0;
    if (!::ReadFile(HandleOf(file.handle), bytes + got, chunk, &n, &at)) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      return LastError(FileOp::kRead);
    }
    if (n == 0) break;
    got += n;
  }
  return 0;
}

int HostCloseFile(DosFile& file) {
  HostHandle handle = file.handle;
  file.handle = HostHandle{};
  if (!IsOpen(handle)) return DosErrorFor(ERROR_INVALID_HANDLE, FileOp::kClose, std::string());
  if (!CloseHandle(HandleOf(handle))) return LastError(FileOp::kClose);
  return 0;
}

int HostDeleteFile(std::string_view dos_name) {
  // Nothing is removed once a Ctrl-Break has come.
  TakePendingBreak();
  std::string path = HostPath(dos_name);
  // Only files are deleted, as on DOS.
  DWORD attrs = GetFileAttributesA(path.c_str());
  if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY))
    return DosErrorFor(ERROR_ACCESS_DENIED, FileOp::kDelete, path);
  if (!DeleteFileA(path.c_str())) return LastError(FileOp::kDelete, path);
  return 0;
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
