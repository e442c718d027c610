/*
 * Fills the configuration record with first-run values and moves it as raw bytes to and from a
 * file in the current directory. The struct's memory layout is therefore the file format, and no
 * field is checked on the way in or out. Loading reports a missing file to the caller; other
 * failures go to RunError with the step they happened in.
 */
#include "config/config_rec.h"

#include <cstring>
#include <string>

#include "files/dos_error.h"
#include "files/dos_file.h"
#include "files/file_failure.h"
#include "files/run_error.h"

bool EndsInSeparator(std::string_view dir) {
  return !dir.empty() && (dir.back() == '\\' || dir.back() == '/');
}

void DefaultConfig(ConfigRec& config) {
  // At 49 characters the separator still fits; at 50 it makes 51 and the second cut drops it
  // again.
  std::string dir = CurrentDirectory().substr(0, 50);
  if (!EndsInSeparator(dir)) dir += HostSeparator();
  FillDefaults(config, dir.substr(0, 50));
}

void FillDefaults(ConfigRec& config, std::string_view template_path) {
  config.SysPath.Assign("C:\\QUORVA\\");
  config.TemplatePath.Assign(template_path);
  config.OutCallers.Assign("TOPCALL");
  config.OutPosters.Assign("TOPPOST");
  config.OutUploaders.Assign("TOPUL");
  config.OutDownloaders.Assign("TOPDL");
  config.BarHiChar = 178;
  config.BarHiFore = 9;
  config.BarHiBack = 1;
  config.BarLoChar = 176;
  config.BarLoFore = 8;
  config.BarLoBack = 0;
  config.BarLength = 20;
}

bool LoadConfig(ConfigRec& config) {
  DosFile file;
  if (const DosError code = OpenRecordFile(kConfigFileName, file)) {
    // Only a missing file is a first run: one that is there but cannot be
    // opened must not be replaced by the first-run screen's defaults.
    if (code == kDosFileNotFound) return false;
    RunError(file.failure, FileStep::kConfigOpen);
  }

  // A local record, so that config changes only after both read and close have succeeded.
  ConfigRec read;
  std::size_t got = 0;
  if (ReadFile(file, &read, sizeof read, got)) RunError(file.failure, FileStep::kConfigRead);
  // 312 bytes are fatal; a longer file passes, its surplus unread.
  if (got < sizeof read) RunError(DamagedRecord(file.dos_name, 0), FileStep::kConfigRead);
  if (CloseFile(file)) RunError(file.failure, FileStep::kConfigClose);
  std::memcpy(&config, &read, sizeof read);
  return true;
}

void SaveConfig(const ConfigRec& config) {
  OutputFile out;
  if (CreateOutput(kConfigFileName, out)) RunError(out.failure, FileStep::kConfigCreate);
  if (WriteOutput(out, &config, sizeof config)) RunError(out.failure, FileStep::kConfigWrite);
  if (CommitOutput(out)) RunError(out.failure, FileStep::kConfigCommit);
}
