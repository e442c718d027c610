// QUORVA.DAT, the BBS's system record: read once per run to learn where
// USERS.DAT lies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "files/file_failure.h"

inline constexpr std::size_t kSystemRecSize = 1467;
inline constexpr std::size_t kDataPathOffset = 82;

struct SystemRec {
  std::uint8_t bytes[kSystemRecSize];

  // Directory of USERS.DAT, a plain prefix of the file name.
  std::string DataPath() const;
};

// Opens sys_path + "QUORVA.DAT" as a record file and reads its first
// record.  Returns kDosOk, or the DOS error number when the file cannot be
// opened, for whatever reason, with the open's failure in failure (the
// caller shows the error lines); a short
// file or a failed read or close is fatal (100 for fewer than 1467 bytes).
DosError ReadSystemRec(const std::string& sys_path, SystemRec& system, FileFailure& failure);
