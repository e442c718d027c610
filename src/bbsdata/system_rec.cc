#include "bbsdata/system_rec.h"

#include "platform/dos_error.h"
#include "platform/dos_file.h"
#include "platform/file_failure.h"
#include "platform/run_error.h"

std::string SystemRec::DataPath() const {
  // The length byte is taken as stored; even 255 characters stay inside
  // the record.
  std::size_t length = bytes[kDataPathOffset];
  const char* chars = reinterpret_cast<const char*>(bytes + kDataPathOffset + 1);
  return std::string(chars, length);
}

int ReadSystemRec(const std::string& sys_path, SystemRec& system) {
  DosFile file;
  if (int code = OpenRecordFile(ComposeName(sys_path, "QUORVA.DAT"), file))
    return code;
  std::size_t got = 0;
  if (int code = ReadFile(file, system.bytes, kSystemRecSize, got))
    RunError(code, FileStep::kSystemRead);
  if (got < kSystemRecSize) {
    NoteDamagedRecord(file.dos_name, 0);
    RunError(kDosDamagedRecord, FileStep::kSystemRead);
  }
  if (int code = CloseFile(file)) RunError(code, FileStep::kSystemClose);
  return 0;
}
