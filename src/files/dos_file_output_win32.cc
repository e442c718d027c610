// Written files on Windows, the system calls (dos_file_output.cc has the
// rest).
#define _CRT_RAND_S  // rand_s: the system's random numbers
#include <stdlib.h>

#include <string>

#include "files/dos_file_host.h"
#include "files/dos_file_output_host.h"
#include "files/in_use_retry_win32.h"
#include "files/win32_handle.h"

TempNameParts HostTempNameParts() {
  TempNameParts parts;
  parts.pid = GetCurrentProcessId();
  unsigned int high = 0, low = 0;
  static unsigned int counter = 0;
  if (rand_s(&high) != 0 || rand_s(&low) != 0) {
    // The performance counter is there from Windows XP on.
    LARGE_INTEGER ticks{};
    QueryPerformanceCounter(&ticks);
    high = GetTickCount() ^ (GetCurrentProcessId() << 16);
    low = static_cast<unsigned int>(ticks.QuadPart >> 7) * 2654435761u + ++counter;
  }
  parts.random_bits = static_cast<unsigned long long>(high) << 32 | low;
  return parts;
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

// Marks the file of h to be removed when its last handle closes.  The
// kernel's own call, which DeleteFile makes too: SetFileInformationByHandle,
// its documented wrapper, is missing on Windows XP, where the 32-bit build
// must still load.
void MarkForDeletion(HANDLE h) {
  struct IoStatus {
    void* status;
    ULONG_PTR information;
  };
  using SetInformationCall = LONG(NTAPI*)(HANDLE, IoStatus*, void*, ULONG, int);
  constexpr int kFileDispositionInformation = 13;
  static const auto set_information = reinterpret_cast<SetInformationCall>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtSetInformationFile")));
  if (set_information == nullptr) return;
  IoStatus io{};
  BOOLEAN remove = TRUE;
  set_information(h, &io, &remove, sizeof remove, kFileDispositionInformation);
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
  if (GetFileType(h) == FILE_TYPE_DISK && LockLiveMark(h)) MarkForDeletion(h);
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

NewTemporary HostCreateTemporary(const TempPlace& place, const std::string&,
                                 const std::string& path) {
  const KeptMarks& marks = place.marks;
  DWORD attrs = marks.replacing && marks.attributes != 0 ? marks.attributes : FILE_ATTRIBUTE_NORMAL;
  NewTemporary made;
  // Others may read the file meanwhile (the lock's own handle does), not
  // write, rename or delete it.
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, attrs,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD err = GetLastError();
    made.name_taken = err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS;
    made.error = HostError{static_cast<int>(err)};
    return made;
  }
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
    made.name_taken = err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS;
    made.error = HostError{static_cast<int>(err)};
    return made;
  }
  (void)LockLiveMark(mark);
  made.file = HostHandleOf(h);
  made.lock = HostHandleOf(mark);
  return made;
}

// Windows removes no file that is still open, so the hook closes it first.
void HostRemovePending(const PendingOutput& pending) {
  if (IsOpen(pending.file)) CloseHandle(HandleOf(pending.file));
  DeleteFileA(pending.temp);
}

namespace {

HostError LastHostError() { return HostError{static_cast<int>(GetLastError())}; }

}  // namespace

HostError HostFlush(HostHandle file) {
  return FlushFileBuffers(HandleOf(file)) ? HostError{} : LastHostError();
}

HostError HostClose(HostHandle file) {
  return CloseHandle(HandleOf(file)) ? HostError{} : LastHostError();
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

HostError HostReplace(const PendingOutput&, const OutputFile& out) {
  return MoveOver(out.temp_path, out.target_path) ? HostError{} : LastHostError();
}

namespace {

DosError Error(DWORD err, FileOp op, const std::string& path) {
  return DosErrorFor(HostError{static_cast<int>(err)}, op, path);
}

// A device such as NUL is written where it is: h becomes the output's.
// Any other file is closed again.
bool WrittenInPlace(HANDLE h, const std::string& target, OutputFile& out) {
  if (GetFileType(h) == FILE_TYPE_DISK) {
    CloseHandle(h);
    return false;
  }
  out.handle = HostHandleOf(h);
  out.target_path = target;
  return true;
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

// A device such as NUL has no attributes but opens; any other name whose
// attributes could not be read fails with err.
DosError OpenWithoutAttributes(const std::string& target, DWORD err, OutputFile& out) {
  HANDLE h = CreateFileA(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE && WrittenInPlace(h, target, out)) return kDosOk;
  return Error(err, FileOp::kCreate, target);
}

}  // namespace

DosError HostCreateOutput(std::string_view name, NameForm form, OutputFile& out) {
  ResetOutput(out);
  std::string host = form == NameForm::kDos ? HostPath(name) : std::string(name);
  std::string target = ResolveLinks(host, GetFileAttributesA(host.c_str()));
  std::string dir = DirectoryPart(target);
  std::string base = target.substr(dir.size());

  DWORD attrs = GetFileAttributesA(target.c_str());
  bool replacing = attrs != INVALID_FILE_ATTRIBUTES;
  if (!replacing) {
    DWORD err = GetLastError();
    if (err != ERROR_FILE_NOT_FOUND) return OpenWithoutAttributes(target, err, out);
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
    if (WrittenInPlace(h, target, out)) return kDosOk;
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

DosError HostWriteOutput(OutputFile& out, const void* data, std::size_t count) {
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
  return kDosOk;
}
