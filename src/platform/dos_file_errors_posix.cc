// Host errno values to the DOS error numbers the program reports.
#include <sys/stat.h>

#include <cerrno>

#include "platform/dos_file.h"

namespace {

// DOS error numbers used here.
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kNoHandles = 4;
constexpr int kAccessDenied = 5;
constexpr int kDiskFull = 101;
constexpr int kDriveNotReady = 152;  // 150 + device error 2
constexpr int kWriteFault = 160;     // 150 + device error 10
constexpr int kReadFault = 161;      // 150 + device error 11
constexpr int kGeneralFailure = 162; // 150 + device error 12
// ENOENT: 2 or 3 by whether the parent directory exists.
constexpr int kByParent = -1;

struct ErrnoRow {
  int host_errno;
  // Indexed by FileOp: open, create, read, write, close, delete.
  int dos[6];
};

// A close completes the writes before it (a deferred write error shows
// there), so a full disk at close is 101 as on a write.
constexpr ErrnoRow kErrnoTable[] = {
    {ENOENT, {kByParent, kByParent, kByParent, kByParent, kByParent, kByParent}},
    {ENOTDIR, {kPathNotFound, kPathNotFound, kPathNotFound, kPathNotFound, kPathNotFound, kPathNotFound}},
    {EACCES, {kAccessDenied, kAccessDenied, kAccessDenied, kAccessDenied, kAccessDenied, kAccessDenied}},
    {EPERM, {kAccessDenied, kAccessDenied, kAccessDenied, kAccessDenied, kAccessDenied, kAccessDenied}},
    {EISDIR, {kAccessDenied, kAccessDenied, kAccessDenied, kAccessDenied, kAccessDenied, kAccessDenied}},
    {EROFS, {kAccessDenied, kAccessDenied, kAccessDenied, kAccessDenied, kAccessDenied, kAccessDenied}},
    {EMFILE, {kNoHandles, kNoHandles, kNoHandles, kNoHandles, kNoHandles, kNoHandles}},
    {ENFILE, {kNoHandles, kNoHandles, kNoHandles, kNoHandles, kNoHandles, kNoHandles}},
    {ENOSPC, {kGeneralFailure, kGeneralFailure, kGeneralFailure, kDiskFull, kDiskFull, kGeneralFailure}},
    {EDQUOT, {kGeneralFailure, kGeneralFailure, kGeneralFailure, kDiskFull, kDiskFull, kGeneralFailure}},
    // A write past the file-size limit (SIGXFSZ is ignored) is a full disk.
    {EFBIG, {kGeneralFailure, kGeneralFailure, kGeneralFailure, kDiskFull, kDiskFull, kGeneralFailure}},
    {ENXIO, {kDriveNotReady, kDriveNotReady, kDriveNotReady, kDriveNotReady, kDriveNotReady, kDriveNotReady}},
    {ENODEV, {kDriveNotReady, kDriveNotReady, kDriveNotReady, kDriveNotReady, kDriveNotReady, kDriveNotReady}},
    {ENOMEDIUM, {kDriveNotReady, kDriveNotReady, kDriveNotReady, kDriveNotReady, kDriveNotReady, kDriveNotReady}},
    // Opening and reading only read the disk; the other steps change it.
    {EIO, {kReadFault, kWriteFault, kReadFault, kWriteFault, kWriteFault, kWriteFault}},
};

bool ParentDirectoryExists(const std::string& host_path) {
  std::string parent = host_path;
  while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
  std::size_t slash = parent.rfind('/');
  if (slash == std::string::npos) {
    parent = ".";
  } else if (slash == 0) {
    parent = "/";
  } else {
    parent.resize(slash);
  }
  struct stat st;
  return ::stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

int DosErrorFor(int host_errno, FileOp op, const std::string& host_path) {
  for (const ErrnoRow& row : kErrnoTable) {
    if (row.host_errno != host_errno) continue;
    int dos = row.dos[static_cast<int>(op)];
    if (dos == kByParent) dos = ParentDirectoryExists(host_path) ? kFileNotFound : kPathNotFound;
    return dos;
  }
  return kGeneralFailure;
}
