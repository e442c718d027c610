/*
 * Loads the first 1467 bytes of the system file into a caller's record, from which DataPath
 * decodes a length-prefixed string; call it only after ReadSystemRec has returned kDosOk, since a
 * failed open leaves the bytes unset.
 */
#include "bbsdata/system_rec.h"

#include "files/dos_error.h"
#include "files/dos_file.h"
#include "files/file_failure.h"
#include "files/run_error.h"

std::string SystemRec::DataPath() const {
  // The length byte is taken as stored; even 255 characters stay inside
  // the record.
  std::size_t length = bytes[kDataPathOffset];
  const char* chars = reinterpret_cast<const char*>(bytes + kDataPathOffset + 1);
  return std::string(chars, length);
}

DosError ReadSystemRec(const std::string& sys_path, SystemRec& system, FileFailure& failure) {
  DosFile file;
  if (const DosError code = OpenRecordFile(ComposeName(sys_path, "QUORVA.DAT"), file)) {
    failure = file.failure;
    return code;
  }
  std::size_t got = 0;
  if (ReadFile(file, system.bytes, kSystemRecSize, got)) RunError(file.failure, FileStep::kSystemRead);
  // A short file is no read error, so the count is tested separately; 0 is the record's start.
  if (got < kSystemRecSize) RunError(DamagedRecord(file.dos_name, 0), FileStep::kSystemRead);
  if (CloseFile(file)) RunError(file.failure, FileStep::kSystemClose);
  return kDosOk;
}
