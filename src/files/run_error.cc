#include "files/run_error.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include "base/fixed_text.h"
#include "process/exit_hooks.h"
#include "files/file_failure.h"
#include "process/standard_streams.h"

namespace {

// The place each fatal step reports: the segment names the subsystem
// (1 configuration, 2 BBS data, 3 bulletins, 4 the run's memory), the
// offset the step in it.  A place once given stays: steps added later
// take the next free offset of their subsystem.
//
// The file each step works on names it in the line on standard error when
// the failure names no file (an allocation that failed, say); getting
// memory works on none.
struct StepPlace {
  FileStep step;
  unsigned segment;
  unsigned offset;
  const char* file;
};

constexpr StepPlace kStepPlaces[] = {
    {FileStep::kConfigOpen, 0x0001, 0x0006, "ZARN_TOP.CFG"},
    {FileStep::kConfigRead, 0x0001, 0x0001, "ZARN_TOP.CFG"},
    {FileStep::kConfigClose, 0x0001, 0x0002, "ZARN_TOP.CFG"},
    {FileStep::kConfigCreate, 0x0001, 0x0003, "ZARN_TOP.CFG"},
    {FileStep::kConfigWrite, 0x0001, 0x0004, "ZARN_TOP.CFG"},
    {FileStep::kConfigCommit, 0x0001, 0x0005, "ZARN_TOP.CFG"},
    {FileStep::kSystemRead, 0x0002, 0x0001, "QUORVA.DAT"},
    {FileStep::kSystemClose, 0x0002, 0x0002, "QUORVA.DAT"},
    {FileStep::kUsersOpen, 0x0002, 0x0003, "USERS.DAT"},
    {FileStep::kUsersRead, 0x0002, 0x0004, "USERS.DAT"},
    {FileStep::kUsersClose, 0x0002, 0x0005, "USERS.DAT"},
    {FileStep::kExcludeOpen, 0x0002, 0x0008, "EXCLUDE.DAT"},
    {FileStep::kExcludeRead, 0x0002, 0x0006, "EXCLUDE.DAT"},
    {FileStep::kExcludeClose, 0x0002, 0x0007, "EXCLUDE.DAT"},
    {FileStep::kBulletinCreate, 0x0003, 0x0001, "a bulletin"},
    {FileStep::kBulletinWrite, 0x0003, 0x0002, "a bulletin"},
    {FileStep::kBulletinCommit, 0x0003, 0x0003, "a bulletin"},
    {FileStep::kBulletinDelete, 0x0003, 0x0004, "a bulletin"},
    {FileStep::kTemplateOpen, 0x0003, 0x0007, "a template"},
    {FileStep::kTemplateRead, 0x0003, 0x0005, "a template"},
    {FileStep::kTemplateClose, 0x0003, 0x0006, "a template"},
    {FileStep::kDataCreate, 0x0003, 0x0008, "the list data"},
    {FileStep::kDataWrite, 0x0003, 0x0009, "the list data"},
    {FileStep::kDataCommit, 0x0003, 0x000A, "the list data"},
    {FileStep::kMemory, 0x0004, 0x0001, nullptr},
};

constexpr bool PlacesInEnumOrder() {
  std::size_t i = 0;
  for (const StepPlace& p : kStepPlaces) {
    if (static_cast<std::size_t>(p.step) != i++) return false;
  }
  return true;
}
static_assert(PlacesInEnumOrder(), "kStepPlaces must list every FileStep in order");
static_assert(sizeof(kStepPlaces) / sizeof(kStepPlaces[0]) ==
                  static_cast<std::size_t>(FileStep::kMemory) + 1,
              "every FileStep needs a place");

// Formats the line into buf (at least 64 bytes); its length.
std::size_t FormatRunErrorLine(int code, FileStep step, char* buf, std::size_t size) {
  const StepPlace& place = kStepPlaces[static_cast<std::size_t>(step)];
  int n = std::snprintf(buf, size, "Runtime error %03d at %04X:%04X.\r\n", code,
                        place.segment, place.offset);
  if (n < 0) return 0;
  return static_cast<std::size_t>(n) < size ? static_cast<std::size_t>(n) : size - 1;
}

// "zarn_top: cannot create C:\X (/abs/C:/X): path not found (error 3)" and
// the host's line end (at most 2 bytes, for which room is kept), from the
// failed call; for a failure that names no file,
// "zarn_top: USERS.DAT: read fault (error 161)", or for getting memory
// "zarn_top: out of memory (error 203)".
std::size_t FormatReasonLine(const FileFailure& failure, FileStep step, char* buf,
                             std::size_t size) {
  const int code = failure.code;
  // One byte less than the room for the text, so the line end fits.
  const std::size_t text_room = size - 1;
  std::size_t n = 0;
  AppendText(buf, text_room, n, "zarn_top: ");
  std::size_t told = FormatFileFailure(failure, true, buf + n, size - n - 1);
  if (told == 0) {
    const char* file = kStepPlaces[static_cast<std::size_t>(step)].file;
    if (file != nullptr) {
      AppendText(buf, text_room, n, file);
      AppendText(buf, text_room, n, ": ");
    }
    AppendText(buf, text_room, n, DosErrorText(code));
    AppendText(buf, text_room, n, " (error ");
    AppendDecimal(buf, text_room, n, static_cast<std::uint64_t>(code));
    AppendText(buf, text_room, n, ")");
  } else {
    n += told;
  }
  for (const char* p = kStandardErrorLineEnd; *p != '\0'; ++p) buf[n++] = *p;
  return n;
}

}  // namespace

std::string RunErrorReason(const FileFailure& failure, FileStep step) {
  char buf[4096];
  std::size_t n = FormatReasonLine(failure, step, buf, sizeof buf);
  return std::string(buf, n);
}

std::string RunErrorLine(int code, FileStep step) {
  char buf[64];
  std::size_t n = FormatRunErrorLine(code, step, buf, sizeof buf);
  return std::string(buf, n);
}

void RunError(const FileFailure& failure, FileStep step) {
  RunExitHooks();
  const int code = failure.code;
  char buf[64];
  std::size_t n = FormatRunErrorLine(code, step, buf, sizeof buf);
  WriteStandardOutput(buf, n);
  // What failed, in words, for the sysop; after the hooks, so a terminal
  // has its modes back when it shows.
  static char reason[4096];
  std::size_t length = FormatReasonLine(failure, step, reason, sizeof reason);
  WriteStandardError(reason, length);
  // No atexit handlers: the hooks have run, and nothing else may write.
  std::_Exit(code);
}
