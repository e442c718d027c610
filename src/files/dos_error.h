// The DOS error numbers the program reports: the numbers DOS gives for a
// failed file call, the run-time errors of a Pascal-era program (100 and
// up) and the critical errors of a device (150 + the device's error).
// The DOS file calls give one of these (kDosOk when they succeed); it
// reads as an int where a number is printed or is the exit status.  An
// error of the host below (an errno value, a Windows error number) is a
// HostError and becomes a DosError only through DosErrorFor
// (dos_file_errors_posix.cc, dos_file_errors_win32.cc).
#pragma once

#include <cstddef>

enum DosError : int {
  kDosOk = 0,
  kDosFileNotFound = 2,
  kDosPathNotFound = 3,
  kDosTooManyOpenFiles = 4,
  kDosAccessDenied = 5,
  kDosInvalidHandle = 6,
  kDosInvalidAccessMode = 12,
  kDosInvalidDrive = 15,
  kDosSharingViolation = 32,
  kDosLockViolation = 33,
  kDosDamagedRecord = 100,  // a record file read short (disk read error)
  kDosDiskFull = 101,       // disk write error
  // 150 + device error 0 to 12.
  kDosWriteProtected = 150,
  kDosUnknownUnit = 151,
  kDosDriveNotReady = 152,
  kDosUnknownCommand = 153,
  kDosDataError = 154,
  kDosBadRequestLength = 155,
  kDosSeekError = 156,
  kDosUnknownMedia = 157,
  kDosSectorNotFound = 158,
  kDosPrinterOutOfPaper = 159,
  kDosWriteFault = 160,
  kDosReadFault = 161,
  kDosGeneralFailure = 162,
  kDosOutOfMemory = 203,  // heap overflow
};

// An errno value on a POSIX host, a Windows error number on Windows; 0 when
// the host call worked.
struct HostError {
  int value = 0;
  explicit operator bool() const { return value != 0; }
};

// The longest composed DOS name and its terminating 0.
constexpr std::size_t kDosNameRoom = 80;
