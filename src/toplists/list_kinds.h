// The four Top 10 lists and the scan that builds one of them.
#pragma once

#include <cstdint>

#include "bbsdata/system_rec.h"
#include "config/config_rec.h"

enum class StatKind : std::uint8_t {
  Callers = 1,
  Posters = 2,
  Uploaders = 3,
  Downloaders = 4,
};

struct TopTable;

// Writes the list's progress line, scans USERS.DAT once and writes the
// .ASC bulletin, then the .ANS one.
void GenerateList(StatKind kind, const ConfigRec& config,
                  const SystemRec& system, TopTable& table);
