// Host errno values to the DOS error numbers the program reports: the one
// place where a HostError becomes a DosError on a POSIX host.
#include <sys/stat.h>

#include <cerrno>

#include "files/dos_file.h"
#include "files/dos_file_output_host.h"

namespace {

// ENOENT: 2 or 3 by whether the parent directory exists.
constexpr int kByParent = -1;

struct ErrnoRow {
  int host_errno;
  int dos;
};

// The number for an errno at every step but the exceptions below; an
// errno not listed is a general failure.
constexpr ErrnoRow kErrnoTable[] = {
    {ENOENT, kByParent},
    {ENOTDIR, kDosPathNotFound},
    {EACCES, kDosAccessDenied},
    {EPERM, kDosAccessDenied},
    {EISDIR, kDosAccessDenied},
    {EROFS, kDosAccessDenied},
    {EMFILE, kDosTooManyOpenFiles},
    {ENFILE, kDosTooManyOpenFiles},
    {ENXIO, kDosDriveNotReady},
    {ENODEV, kDosDriveNotReady},
    {ENOMEDIUM, kDosDriveNotReady},
    // The steps that change the disk; opening and reading are below.
    {EIO, kDosWriteFault},
};

struct StepRow {
  int host_errno;
  FileOp op;
  int dos;
};

constexpr StepRow kStepExceptions[] = {
    // A close completes the writes before it (a deferred write error shows
    // there), so a full disk at close is 101 as on a write.  A write past
    // the file-size limit (SIGXFSZ is ignored) is a full disk too.
    {ENOSPC, FileOp::kWrite, kDosDiskFull},
    {ENOSPC, FileOp::kClose, kDosDiskFull},
    {EDQUOT, FileOp::kWrite, kDosDiskFull},
    {EDQUOT, FileOp::kClose, kDosDiskFull},
    {EFBIG, FileOp::kWrite, kDosDiskFull},
    {EFBIG, FileOp::kClose, kDosDiskFull},
    // Opening and reading only read the disk.
    {EIO, FileOp::kOpen, kDosReadFault},
    {EIO, FileOp::kRead, kDosReadFault},
};

int DosNumberFor(int host_errno, FileOp op) {
  for (const StepRow& row : kStepExceptions) {
    if (row.host_errno == host_errno && row.op == op) return row.dos;
  }
  for (const ErrnoRow& row : kErrnoTable) {
    if (row.host_errno == host_errno) return row.dos;
  }
  return kDosGeneralFailure;
}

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

DosError DosErrorFor(HostError host_error, FileOp op, const std::string& host_path) {
  int dos = DosNumberFor(host_error.value, op);
  if (dos == kByParent)
    return ParentDirectoryExists(host_path) ? kDosFileNotFound : kDosPathNotFound;
  return static_cast<DosError>(dos);
}

DosError DosErrorFor(OutputFault fault, const std::string& host_path) {
  switch (fault) {
    case OutputFault::kNotOpen:
      return DosErrorFor(HostError{EBADF}, FileOp::kClose, host_path);
    case OutputFault::kTooManyOpen:
      return DosErrorFor(HostError{EMFILE}, FileOp::kCreate, host_path);
    case OutputFault::kNameTooLong:
      return DosErrorFor(HostError{ENAMETOOLONG}, FileOp::kCreate, host_path);
    case OutputFault::kNamesTaken:
      break;
  }
  return DosErrorFor(HostError{EEXIST}, FileOp::kCreate, host_path);
}
