// The one place where a HostError becomes a DosError on Windows.
// Windows error numbers are the DOS ones for everything DOS knew; the
// critical errors of the disk and the later Windows numbers are mapped to
// the codes a DOS program reports.
#include "files/dos_file.h"
#include "files/dos_file_output_host.h"
#include "files/win32_handle.h"

namespace {

// The last of the DOS extended error numbers; later ones are Windows'.
constexpr DWORD kLastDosError = 88;

bool ChangesTheDisk(FileOp op) { return op != FileOp::kOpen && op != FileOp::kRead; }

}  // namespace

DosError DosErrorFor(HostError host_error, FileOp op, const std::string&) {
  DWORD err = static_cast<DWORD>(host_error.value);
  switch (err) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_NOT_ENOUGH_QUOTA:
      // A close completes the writes before it, as on a write.
      return (op == FileOp::kWrite || op == FileOp::kClose) ? kDosDiskFull : kDosGeneralFailure;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
    case ERROR_FILENAME_EXCED_RANGE:
      return kDosPathNotFound;
    case ERROR_PRIVILEGE_NOT_HELD:
    case ERROR_CANT_ACCESS_FILE:
    case ERROR_CANT_RESOLVE_FILENAME:
      return kDosAccessDenied;
    case ERROR_IO_DEVICE:
      return ChangesTheDisk(op) ? kDosWriteFault : kDosReadFault;
    case ERROR_NO_MEDIA_IN_DRIVE:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_UNRECOGNIZED_MEDIA:
      return kDosDriveNotReady;
    default:
      break;
  }
  // The critical errors 19 (write protect) to 31 (general failure) are
  // reported as 150 to 162, as a DOS program reports them.
  if (err >= ERROR_WRITE_PROTECT && err <= ERROR_GEN_FAILURE)
    return static_cast<DosError>(err - ERROR_WRITE_PROTECT + kDosWriteProtected);
  if (err >= 1 && err <= kLastDosError) return static_cast<DosError>(err);
  return kDosGeneralFailure;
}

DosError DosErrorFor(OutputFault fault, const std::string& host_path) {
  switch (fault) {
    case OutputFault::kNotOpen:
      return DosErrorFor(HostError{ERROR_INVALID_HANDLE}, FileOp::kClose, host_path);
    case OutputFault::kTooManyOpen:
      return DosErrorFor(HostError{ERROR_TOO_MANY_OPEN_FILES}, FileOp::kCreate, host_path);
    case OutputFault::kNameTooLong:
      return DosErrorFor(HostError{ERROR_FILENAME_EXCED_RANGE}, FileOp::kCreate, host_path);
    case OutputFault::kNamesTaken:
      break;
  }
  return DosErrorFor(HostError{ERROR_FILE_EXISTS}, FileOp::kCreate, host_path);
}
