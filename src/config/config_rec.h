// ZARN_TOP.CFG: one fixed-layout record of 313 bytes, in the current
// directory, holding every setting of the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/short_str.h"

struct ConfigRec {
  ShortStr<50> SysPath;         // directory of QUORVA.DAT, ends in "\"
  ShortStr<50> TemplatePath;    // directory of the templates, ends in "\"
  ShortStr<50> OutCallers;      // output base names; ".ASC"/".ANS" follow
  ShortStr<50> OutPosters;
  ShortStr<50> OutUploaders;
  ShortStr<50> OutDownloaders;
  std::uint8_t BarHiChar;
  std::uint8_t BarHiFore;
  std::uint8_t BarHiBack;
  std::uint8_t BarLoChar;
  std::uint8_t BarLoFore;
  std::uint8_t BarLoBack;
  std::uint8_t BarLength;
};

static_assert(sizeof(ConfigRec) == 313);
static_assert(offsetof(ConfigRec, TemplatePath) == 51);
static_assert(offsetof(ConfigRec, OutCallers) == 102);
static_assert(offsetof(ConfigRec, OutDownloaders) == 255);
static_assert(offsetof(ConfigRec, BarHiChar) == 306);
static_assert(offsetof(ConfigRec, BarLength) == 312);

inline constexpr char kConfigFileName[] = "ZARN_TOP.CFG";

// The first-run defaults; the template directory is the current one with
// one separator appended, cut to 50 characters.
void DefaultConfig(ConfigRec& config);

// The first-run defaults with a given template directory.
void FillDefaults(ConfigRec& config, std::string_view template_path);

// A directory text ends in one separator so that a file name can follow
// directly: "\", or "/", which the host takes as one too.
bool EndsInSeparator(std::string_view dir);

// False when ZARN_TOP.CFG cannot be opened (any reason, nothing shown, the
// record untouched).  A short file is fatal with 100.
bool LoadConfig(ConfigRec& config);

// Replaces ZARN_TOP.CFG with the 313 bytes of the record; every failure is
// fatal (5 for a read-only file, 101 for a full disk).
void SaveConfig(const ConfigRec& config);
