// Written files on Windows, the system calls (dos_file_output.cc has the
// rest).
#define _CRT_RAND_S  // rand_s: the system's random numbers
#include <stdlib.h>

#include <string>

#include "platform/dos_file_host.h"
#include "platform/dos_file_output_host.h"
#include "platform/in_use_retry_win32.h"
#include "platform/win32_handle.h"

// The host errors the shared half reports.
const int kHostBadHandle = ERROR_INVALID_HANDLE;
const int kHostTooManyOpen = ERROR_TOO_MANY_OPEN_FILES;
const int kHostNameTooLong = ERROR_FILENAME_EXCED_RANGE;
const int kHostNameTaken = ERROR_FILE_EXISTS;

bool HostNameTaken(int host_error) {
  return host_error == ERROR_FILE_EXISTS || host_error == ERROR_ALREADY_EXISTS;
}

unsigned long HostProcessId() { return GetCurrentProcessId(); }

unsigned long long HostRandomBits() {
  unsigned int high = 0, low = 0;
  static unsigned int counter = 0;
  if (rand_s(&high) != 0 || rand_s(&low) != 0) {
    // The performance counter is there from Windows XP on.
    LARGE_INTEGER ticks{};
    QueryPerformanceCounter(&ticks);
    high = GetTickCount() ^ (GetCurrentProcessId() << 16);
    low = static_cast<unsigned int>(ticks.QuadPart >> 7) * 2654435761u + ++counter;
  }
  return static_cast<unsigned long long>(high) << 32 | low;
}

namespace {

// The lock that marks a live temporary: one byte far beyond any data, so
// that it never stands in the way of the writes.
bool LockLiveMark(HANDLE h) {
  OVERLAPPED at{};
  at.Offset = 0;
  at.OffsetHigh = 0x7FFFFFFF;
  return LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != 0;
}

// A stale temporary file: one that opens for deletion (a live run's file
// does not while it is written) and whose live mark is free (a live run
// holds it until its file is in place).  It is marked for deletion through
// the handle that took the mark, so the file removed is the file checked.
void RemoveIfStale(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | DELETE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  if (GetFileType(h) == FILE_TYPE_DISK && LockLiveMark(h)) {
    // Its one member is named as the DeleteFile macro is.
    FILE_DISPOSITION_INFO dispose{TRUE};
    SetFileInformationByHandle(h, FileDispositionInfo, &dispose, sizeof dispose);
  }
  CloseHandle(h);
}

}  // namespace

// Only plain files are removed, never a link or a folder.
void HostRemoveStaleTemporaries(const TempPlace& place, std::string_view base) {
  const std::string& dir = place.folder_path;
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA((dir + TempHead(base) + "*" + kTempEnd).c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
    if (IsTemporaryName(found.cFileName, base)) RemoveIfStale(dir + found.cFileName);
  } while (FindNextFileA(find, &found));
  FindClose(find);
}

int HostCreateTemporary(const TempPlace& place, const std::string&, const std::string& path,
                        HostHandle& file, HostHandle& lock) {
  const KeptMarks& marks = place.marks;
  DWORD attrs = marks.replacing && marks.attributes != 0 ? marks.attributes : FILE_ATTRIBUTE_NORMAL;
  // Others may read the file meanwhile (the lock's own handle does), not
  // write, rename or delete it.
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, attrs,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return static_cast<int>(GetLastError());
  // A second handle holds the live mark, also while the commit has closed
  // the first and moves the file into place (it lets that move happen).  A
  // file system without locks gives no mark, and a cleanup there takes
  // none either.
  HANDLE mark = CreateFileA(path.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (mark == INVALID_HANDLE_VALUE) {
    DWORD err = GetLastError();
    CloseHandle(h);
    DeleteFileA(path.c_str());
    return static_cast<int>(err);
  }
  (void)LockLiveMark(mark);
  file = HostHandleOf(h);
  lock = HostHandleOf(mark);
  return 0;
}

// Windows removes no file that is still open, so the hook closes it first.
void HostRemovePending(const PendingOutput& pending) {
  if (IsOpen(pending.file)) CloseHandle(HandleOf(pending.file));
  DeleteFileA(pending.temp);
}

int HostFlush(HostHandle file) {
  return FlushFileBuffers(HandleOf(file)) ? 0 : static_cast<int>(GetLastError());
}

int HostClose(HostHandle file) {
  return CloseHandle(HandleOf(file)) ? 0 : static_cast<int>(GetLastError());
}

namespace {

// Windows refuses to replace a file that someone is reading at that moment
// (the BBS showing the bulletin to a caller): a sharing or lock violation,
// or access denied when the reader did not share deletion.  Such a read
// ends.
bool MoveOver(const std::string& from, const std::string& to) {
  return RetryWhileInUse(
      [&] {
        return MoveFileExA(from.c_str(), to.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
      },
      kInUseWaitMs, true);
}

}  // namespace

int HostReplace(const PendingOutput&, const OutputFile& out) {
  return MoveOver(out.temp_path, out.target_path) ? 0 : static_cast<int>(GetLastError());
}

namespace {

int Error(DWORD err, FileOp op, const std::string& path) {
  return DosErrorFor(static_cast<int>(err), op, path);
}

std::string DirectoryPart(const std::string& path) {
  std::size_t sep = path.find_last_of("\\/:");
  return sep == std::string::npos ? std::string() : path.substr(0, sep + 1);
}

// The file a name finally stands for: a symbolic link is followed, so the
// link itself stays and the file it points to is replaced.
std::string ResolveLinks(const std::string& path, DWORD attrs) {
  if (attrs == INVALID_FILE_ATTRIBUTES || !(attrs & FILE_ATTRIBUTE_REPARSE_POINT)) return path;
  HANDLE h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return path;
  std::string final_path(1024, '\0');
  // Looked up at run time: Windows XP has no such call, and no symbolic
  // links to files either, so there the name is the file.
  using FinalPathCall = DWORD(WINAPI*)(HANDLE, LPSTR, DWORD, DWORD);
  static const auto final_path_call = reinterpret_cast<FinalPathCall>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetFinalPathNameByHandleA")));
  DWORD n = final_path_call == nullptr
                ? 0
                : final_path_call(h, final_path.data(), static_cast<DWORD>(final_path.size()),
                                  FILE_NAME_NORMALIZED);
  CloseHandle(h);
  if (n == 0 || n >= final_path.size()) return path;
  final_path.resize(n);
  return final_path;
}

}  // namespace

int HostCreateOutput(std::string_view name, NameForm form, OutputFile& out) {
  ResetOutput(out);
  std::string host = form == NameForm::kDos ? HostPath(name) : std::string(name);
  std::string target = ResolveLinks(host, GetFileAttributesA(host.c_str()));
  std::string dir = DirectoryPart(target);
  std::string base = target.substr(dir.size());

  DWORD attrs = GetFileAttributesA(target.c_str());
  bool replacing = attrs != INVALID_FILE_ATTRIBUTES;
  if (!replacing) {
    DWORD err = GetLastError();
    if (err != ERROR_FILE_NOT_FOUND) {
      // A device such as NUL has no attributes but opens.
      HANDLE h = CreateFileA(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (h == INVALID_HANDLE_VALUE) return Error(err, FileOp::kCreate, target);
      if (GetFileType(h) != FILE_TYPE_DISK) {
        out.handle = HostHandleOf(h);
        out.target_path = target;
        return 0;
      }
      CloseHandle(h);
      return Error(err, FileOp::kCreate, target);
    }
  }
  if (base.empty() || (replacing && (attrs & FILE_ATTRIBUTE_DIRECTORY)))
    return Error(ERROR_ACCESS_DENIED, FileOp::kCreate, target);
  if (replacing) {
    // A read-only file is refused before anything is written, as DOS
    // refuses it; so is one that this user may not write.
    if (attrs & FILE_ATTRIBUTE_READONLY) return Error(ERROR_ACCESS_DENIED, FileOp::kCreate, target);
    // A caller reading the bulletin with only reading shared refuses this
    // open until the read ends.
    HANDLE h = INVALID_HANDLE_VALUE;
    auto open_target = [&] {
      h = CreateFileA(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      return h != INVALID_HANDLE_VALUE;
    };
    if (!RetryWhileInUse(open_target, kInUseWaitMs, false))
      return Error(GetLastError(), FileOp::kCreate, target);
    if (GetFileType(h) != FILE_TYPE_DISK) {
      // A device is written where it is.
      out.handle = HostHandleOf(h);
      out.target_path = target;
      return 0;
    }
    CloseHandle(h);
  }

  // The new file keeps the old one's hidden, system and archive marks.
  TempPlace place;
  place.folder_path = dir;
  place.target_name = base;
  if (replacing) {
    place.marks.replacing = true;
    place.marks.attributes = attrs & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                      FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
  }
  return CreateTemporary(place, out);
}

int HostWriteOutput(OutputFile& out, const void* data, std::size_t count) {
  const char* bytes = static_cast<const char*>(data);
  std::size_t done = 0;
  while (done < count) {
    std::size_t left = count - done;
    DWORD chunk = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
    DWORD n = 0;
    if (!WriteFile(HandleOf(out.handle), bytes + done, chunk, &n, nullptr))
      return Error(GetLastError(), FileOp::kWrite, out.temp_path);
    // A write that takes nothing means the disk is full.
    if (n == 0) return Error(ERROR_DISK_FULL, FileOp::kWrite, out.temp_path);
    done += n;
  }
  return 0;
}
