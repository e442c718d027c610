// One bulletin file: the header template copied unchanged, the middle
// template with its |-codes expanded, the footer template copied unchanged.
#pragma once

#include <string_view>

#include "config/config_rec.h"
#include "toplists/top_table.h"

// Writes out_base + ext from TemplatePath + key + "_HDR"/"_MID"/"_FTR" +
// ext.  The file is written to a temporary file that replaces the old one
// only when complete, so the BBS never shows a half-written bulletin.  A
// missing header or footer is left out; a missing middle template means
// no bulletin: the new one is dropped and an old one of that name removed.
// Each of these gets a run note (process/run_notes.h).  Every failure is
// fatal.
void BuildFile(std::string_view out_base, std::string_view key,
               std::string_view ext, const ConfigRec& config,
               const TopTable& table);
