// Byte images of the record files for test installations.
#pragma once

#include <string>
#include <string_view>

#include "config/config_rec.h"

// A record with the first-run defaults but for the two directories.
ConfigRec FixtureConfig(std::string_view sys_path, std::string_view template_path);

// The 313 bytes of a record, as ZARN_TOP.CFG holds them.
std::string ConfigBytes(const ConfigRec& config);

// A QUORVA.DAT of 1467 bytes whose DataPath is data_path.
std::string SystemRecBytes(std::string_view data_path);
