// Written files on Windows: the bytes go to a temporary file beside the
// target, which is moved over it only when complete, so a failure part-way
// (full disk, run-time error, Ctrl-Break) leaves the old file whole.
#define _CRT_RAND_S  // rand_s: the system's random numbers
#include <stdlib.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/ctrl_break.h"
#include "platform/dos_file_host.h"
#include "platform/exit_hooks.h"
#include "platform/win32_handle.h"

namespace {

// Temporary files that the exit hooks remove if the program ends before
// they are committed.  Fixed storage, so the hook only reads plain memory.
// Windows removes no file that is still open, so the hook closes it first.
struct PendingOutput {
  volatile std::sig_atomic_t active;
  HANDLE handle;
  char path[1024];
};
constexpr int kMaxPendingOutputs = 8;
PendingOutput g_pending[kMaxPendingOutputs] = {};
bool g_hook_added = false;

void RemovePendingOutputs() {
  for (PendingOutput& p : g_pending) {
    if (!p.active) continue;
    if (p.handle != INVALID_HANDLE_VALUE) CloseHandle(p.handle);
    DeleteFileA(p.path);
    p.active = 0;
  }
}

// A free entry holding path, or -1 with the Windows error in err.
int RegisterPending(const std::string& path, DWORD& err) {
  if (path.size() >= sizeof g_pending[0].path) {
    err = ERROR_FILENAME_EXCED_RANGE;
    return -1;
  }
  for (int i = 0; i < kMaxPendingOutputs; ++i) {
    if (g_pending[i].active) continue;
    std::memcpy(g_pending[i].path, path.c_str(), path.size() + 1);
    g_pending[i].handle = INVALID_HANDLE_VALUE;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    g_pending[i].active = 1;
    if (!g_hook_added) {
      g_hook_added = true;
      AddExitHook(RemovePendingOutputs);
    }
    return i;
  }
  err = ERROR_TOO_MANY_OPEN_FILES;  // as many outputs open as there are entries
  return -1;
}

void SetPendingHandle(int slot, HANDLE handle) {
  if (slot >= 0 && slot < kMaxPendingOutputs) g_pending[slot].handle = handle;
}

void UnregisterPending(int slot) {
  if (slot >= 0 && slot < kMaxPendingOutputs) g_pending[slot].active = 0;
}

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
  DWORD n = GetFinalPathNameByHandleA(h, final_path.data(), static_cast<DWORD>(final_path.size()),
                                      FILE_NAME_NORMALIZED);
  CloseHandle(h);
  if (n == 0 || n >= final_path.size()) return path;
  final_path.resize(n);
  return final_path;
}

void Reset(OutputFile& out) {
  out.fd = -1;
  out.target_path.clear();
  out.temp_path.clear();
  out.pending_slot = -1;
}

// Removes the temporary file after a failure; the code is passed through.
int Discard(OutputFile& out, int code) {
  if (out.fd >= 0) CloseHandle(HandleOf(out.fd));
  if (!out.temp_path.empty()) DeleteFileA(out.temp_path.c_str());
  UnregisterPending(out.pending_slot);
  Reset(out);
  return code;
}

// Windows refuses to replace a file that someone is reading at that moment
// (the BBS showing the bulletin); such a moment passes.
bool MoveOver(const std::string& from, const std::string& to) {
  for (int attempt = 0;; ++attempt) {
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return true;
    DWORD err = GetLastError();
    if ((err != ERROR_SHARING_VIOLATION && err != ERROR_ACCESS_DENIED) || attempt >= 20) return false;
    Sleep(50);
    SetLastError(err);
  }
}

// Temporary names: hidden, beside the target, and unpredictable, so that
// nobody can plant them ahead: ".NAME.zarn<pid>-<16 hex digits>.tmp".
constexpr char kTempMark[] = ".zarn";
constexpr char kTempEnd[] = ".tmp";
constexpr std::size_t kRandomDigits = 16;

std::string TempName(const std::string& dir, const std::string& base) {
  unsigned int high = 0, low = 0;
  static unsigned int counter = 0;
  // Without the system's numbers the clock and a counter still differ
  // from run to run; the exclusive create refuses any name taken.
  if (rand_s(&high) != 0 || rand_s(&low) != 0) {
    high = GetTickCount() ^ (GetCurrentProcessId() << 16);
    low = static_cast<unsigned int>(GetTickCount64() >> 7) * 2654435761u + ++counter;
  }
  char random[kRandomDigits + 1];
  std::snprintf(random, sizeof random, "%08x%08x", high, low);
  return dir + "." + base + kTempMark + std::to_string(GetCurrentProcessId()) + "-" + random + kTempEnd;
}

bool AllOf(const std::string& text, const char* set) {
  return !text.empty() && text.find_first_not_of(set) == std::string::npos;
}

// The process id in a temporary name made for base by this program (the
// unpredictable form, or the counted form of earlier releases), or 0.
DWORD TempNamePid(const std::string& name, const std::string& base) {
  std::string head = "." + base + kTempMark;
  std::size_t end_size = sizeof kTempEnd - 1;
  if (name.size() <= head.size() + end_size || name.compare(0, head.size(), head) != 0 ||
      name.compare(name.size() - end_size, end_size, kTempEnd) != 0)
    return 0;
  std::string middle = name.substr(head.size(), name.size() - head.size() - end_size);
  std::size_t dash = middle.find('-');
  if (dash == std::string::npos) return 0;
  std::string pid_text = middle.substr(0, dash);
  std::string tail = middle.substr(dash + 1);
  bool random_form = tail.size() == kRandomDigits && AllOf(tail, "0123456789abcdef");
  bool counted_form = tail.size() <= 10 && AllOf(tail, "0123456789") && tail[0] != '0';
  if (!random_form && !counted_form) return 0;
  if (pid_text.size() > 9 || !AllOf(pid_text, "0123456789") || pid_text[0] == '0') return 0;
  return static_cast<DWORD>(std::stoul(pid_text));
}

// True when no process of that id runs any more.
bool ProcessGone(DWORD pid) {
  HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (h == nullptr) return GetLastError() == ERROR_INVALID_PARAMETER;
  bool gone = WaitForSingleObject(h, 0) == WAIT_OBJECT_0;  // ended, its handle still held
  CloseHandle(h);
  return gone;
}

// A run killed outright cannot remove its temporary file; the next run that
// replaces the same file does, once the process that made it is gone.
// Only plain files are removed, never a link or a folder.
void RemoveStaleTemporaries(const std::string& dir, const std::string& base) {
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA((dir + "." + base + kTempMark + "*" + kTempEnd).c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
    DWORD pid = TempNamePid(found.cFileName, base);
    if (pid == 0 || pid == GetCurrentProcessId() || !ProcessGone(pid)) continue;
    DeleteFileA((dir + found.cFileName).c_str());
  } while (FindNextFileA(find, &found));
  FindClose(find);
}

}  // namespace

int HostCreateOutput(std::string_view dos_name, OutputFile& out) {
  Reset(out);
  std::string host = HostPath(dos_name);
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
      if (GetFileType(h) != FILE_TYPE_DISK && FdOf(h) >= 0) {
        out.fd = FdOf(h);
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
    HANDLE h = CreateFileA(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return Error(GetLastError(), FileOp::kCreate, target);
    if (GetFileType(h) != FILE_TYPE_DISK) {
      // A device is written where it is.
      if (FdOf(h) < 0) {
        CloseHandle(h);
        return Error(ERROR_TOO_MANY_OPEN_FILES, FileOp::kCreate, target);
      }
      out.fd = FdOf(h);
      out.target_path = target;
      return 0;
    }
    CloseHandle(h);
  }

  // The new file keeps the old one's hidden, system and archive marks.
  DWORD new_attrs = FILE_ATTRIBUTE_NORMAL;
  if (replacing) {
    DWORD kept = attrs & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                          FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
    if (kept != 0) new_attrs = kept;
  }
  if (base.size() > 200) base.resize(200);
  RemoveStaleTemporaries(dir, base);
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string temp = TempName(dir, base);
    // Registered before it exists, so no moment passes in which a break
    // could leave it behind.
    DWORD err = 0;
    int slot = RegisterPending(temp, err);
    if (slot < 0) return Error(err, FileOp::kCreate, temp);
    HANDLE h = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, new_attrs, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      err = GetLastError();
      UnregisterPending(slot);
      if (err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS) continue;
      return Error(err, FileOp::kCreate, temp);
    }
    if (FdOf(h) < 0) {
      CloseHandle(h);
      DeleteFileA(temp.c_str());
      UnregisterPending(slot);
      return Error(ERROR_TOO_MANY_OPEN_FILES, FileOp::kCreate, temp);
    }
    SetPendingHandle(slot, h);
    out.fd = FdOf(h);
    out.target_path = target;
    out.temp_path = temp;
    out.pending_slot = slot;
    return 0;
  }
  return Error(ERROR_FILE_EXISTS, FileOp::kCreate, target);
}

int HostWriteOutput(OutputFile& out, const void* data, std::size_t count) {
  const char* bytes = static_cast<const char*>(data);
  std::size_t done = 0;
  while (done < count) {
    std::size_t left = count - done;
    DWORD chunk = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
    DWORD n = 0;
    if (!WriteFile(HandleOf(out.fd), bytes + done, chunk, &n, nullptr))
      return Error(GetLastError(), FileOp::kWrite, out.temp_path);
    // A write that takes nothing means the disk is full.
    if (n == 0) return Error(ERROR_DISK_FULL, FileOp::kWrite, out.temp_path);
    done += n;
  }
  return 0;
}

int HostCommitOutput(OutputFile& out) {
  // Nothing is put in place once a Ctrl-Break has come; the exit hooks
  // remove the temporary file.
  TakePendingBreak();
  if (out.fd < 0) return Error(ERROR_INVALID_HANDLE, FileOp::kClose, out.target_path);
  HANDLE h = HandleOf(out.fd);
  if (out.temp_path.empty()) {  // a device, written in place
    int code = CloseHandle(h) ? 0 : Error(GetLastError(), FileOp::kClose, out.target_path);
    Reset(out);
    return code;
  }
  // The data reaches the disk before the name does, so a crash after the
  // move cannot leave an empty file in place of the old one.
  if (!FlushFileBuffers(h)) return Discard(out, Error(GetLastError(), FileOp::kWrite, out.temp_path));
  SetPendingHandle(out.pending_slot, INVALID_HANDLE_VALUE);
  out.fd = -1;
  if (!CloseHandle(h)) return Discard(out, Error(GetLastError(), FileOp::kClose, out.temp_path));
  if (!MoveOver(out.temp_path, out.target_path))
    return Discard(out, Error(GetLastError(), FileOp::kClose, out.target_path));
  UnregisterPending(out.pending_slot);
  Reset(out);
  return 0;
}

void AbandonOutput(OutputFile& out) {
  SetPendingHandle(out.pending_slot, INVALID_HANDLE_VALUE);
  Discard(out, 0);
}
