// The DOS error numbers the program reports: the numbers DOS gives for a
// failed file call, the run-time errors of a Pascal-era program (100 and
// up) and the critical errors of a device (150 + the device's error).
// An int-compatible enum: a code travels as an int (RunError, the exit
// status) and compares with these names.
#pragma once

enum DosError : int {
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
