#include "toplists/bulletin_file.h"

#include <cstddef>
#include <string>

#include "files/dos_error.h"
#include "files/dos_file.h"
#include "files/run_error.h"
#include "process/run_notes.h"
#include "toplists/template_codes.h"
#include "toplists/template_source.h"

namespace {

// The output goes through a 128-byte buffer.
struct BulletinWriter {
  OutputFile out;
  char buffer[128];
  std::size_t used = 0;
};

void Flush(BulletinWriter& writer) {
  if (writer.used == 0) return;
  if (WriteOutput(writer.out, writer.buffer, writer.used))
    RunError(writer.out.failure, FileStep::kBulletinWrite);
  writer.used = 0;
}

void Put(BulletinWriter& writer, std::string_view bytes) {
  for (char b : bytes) {
    if (writer.used == sizeof writer.buffer) Flush(writer);
    writer.buffer[writer.used++] = b;
  }
}

// Copies one template's content; in the middle template every "|" is
// replaced by its code's text.  False when the template is not there; any
// other failure to open it is fatal, and the exit hooks then remove the
// bulletin being built, so the previous one stays whole.
bool CopyTemplate(const std::string& name, bool expand, const ConfigRec& config,
                  const TopTable& table, BulletinWriter& writer) {
  TemplateSource source;
  if (const DosError code = OpenTemplate(name, source)) {
    if (code == kDosFileNotFound) return false;
    RunError(source.file.failure, FileStep::kTemplateOpen);
  }
  while (!AtContentEnd(source)) {
    char b = static_cast<char>(PeekTemplateByte(source));
    SkipTemplateByte(source);
    if (expand && b == '|') {
      Put(writer, ExpandCode(source, table, config));
    } else {
      Put(writer, std::string_view(&b, 1));
    }
  }
  CloseTemplate(source);
  return true;
}

std::string TemplateName(const ConfigRec& config, std::string_view key,
                         std::string_view role, std::string_view ext) {
  std::string file(key);
  file += role;
  file += ext;
  return ComposeName(config.TemplatePath.View(), file);
}

}  // namespace

void BuildFile(std::string_view out_base, std::string_view key,
               std::string_view ext, const ConfigRec& config,
               const TopTable& table) {
  const std::string output_name = ComposeName(out_base, ext);
  BulletinWriter writer;
  if (CreateOutput(output_name, writer.out))
    RunError(writer.out.failure, FileStep::kBulletinCreate);

  const std::string header = TemplateName(config, key, "_HDR", ext);
  const std::string middle = TemplateName(config, key, "_MID", ext);
  const std::string footer = TemplateName(config, key, "_FTR", ext);
  const bool header_present = CopyTemplate(header, false, config, table, writer);
  const bool middle_present = CopyTemplate(middle, true, config, table, writer);
  const bool footer_present = CopyTemplate(footer, false, config, table, writer);

  if (middle_present) {
    Flush(writer);
    if (CommitOutput(writer.out)) RunError(writer.out.failure, FileStep::kBulletinCommit);
    // Orderly, but a sysop who moved a template would not know.
    if (!header_present)
      AddRunNoteOnce(output_name + " built without its header: " + header + " is missing");
    if (!footer_present)
      AddRunNoteOnce(output_name + " built without its footer: " + footer + " is missing");
    return;
  }
  // No middle template, no bulletin: also none left from an earlier run.
  AbandonOutput(writer.out);
  FileFailure failure;
  const DosError code = DeleteFile(output_name, failure);
  if (code != kDosOk && code != kDosFileNotFound) RunError(failure, FileStep::kBulletinDelete);
  // The web page made of it would stay at the last one for ever.
  AddRunNoteOnce(output_name + " removed: its middle template " + middle + " is missing");
}
