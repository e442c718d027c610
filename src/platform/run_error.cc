#include "platform/run_error.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "platform/exit_hooks.h"
#include "platform/file_failure.h"
#include "platform/standard_streams.h"

namespace {

// The place each fatal step reports: the segment names the subsystem
// (1 configuration, 2 BBS data, 3 bulletins, 4 the run's memory), the
// offset the step in it.  A place once given stays: steps added later
// take the next free offset of their subsystem.
struct StepPlace {
  FileStep step;
  unsigned segment;
  unsigned offset;
};

constexpr StepPlace kStepPlaces[] = {
    {FileStep::kConfigOpen, 0x0001, 0x0006},
    {FileStep::kConfigRead, 0x0001, 0x0001},
    {FileStep::kConfigClose, 0x0001, 0x0002},
    {FileStep::kConfigCreate, 0x0001, 0x0003},
    {FileStep::kConfigWrite, 0x0001, 0x0004},
    {FileStep::kConfigCommit, 0x0001, 0x0005},
    {FileStep::kSystemRead, 0x0002, 0x0001},
    {FileStep::kSystemClose, 0x0002, 0x0002},
    {FileStep::kUsersOpen, 0x0002, 0x0003},
    {FileStep::kUsersRead, 0x0002, 0x0004},
    {FileStep::kUsersClose, 0x0002, 0x0005},
    {FileStep::kExcludeOpen, 0x0002, 0x0008},
    {FileStep::kExcludeRead, 0x0002, 0x0006},
    {FileStep::kExcludeClose, 0x0002, 0x0007},
    {FileStep::kBulletinCreate, 0x0003, 0x0001},
    {FileStep::kBulletinWrite, 0x0003, 0x0002},
    {FileStep::kBulletinCommit, 0x0003, 0x0003},
    {FileStep::kBulletinDelete, 0x0003, 0x0004},
    {FileStep::kTemplateOpen, 0x0003, 0x0007},
    {FileStep::kTemplateRead, 0x0003, 0x0005},
    {FileStep::kTemplateClose, 0x0003, 0x0006},
    {FileStep::kMemory, 0x0004, 0x0001},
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

// The file a step works on, for a failure that no file call recorded (an
// allocation that failed, say).
const char* StepFile(FileStep step) {
  using enum FileStep;
  const struct {
    std::initializer_list<FileStep> steps;
    const char* file;
  } kFiles[] = {
      {{kConfigRead, kConfigClose, kConfigCreate, kConfigWrite, kConfigCommit}, "ZARN_TOP.CFG"},
      {{kSystemRead, kSystemClose}, "QUORVA.DAT"},
      {{kUsersOpen, kUsersRead, kUsersClose}, "USERS.DAT"},
      {{kExcludeRead, kExcludeClose}, "EXCLUDE.DAT"},
      {{kTemplateRead, kTemplateClose}, "a template"},
  };
  for (const auto& f : kFiles)
    for (FileStep s : f.steps)
      if (s == step) return f.file;
  return "a bulletin";
}

// "zarn_top: cannot create C:\X (/abs/C:/X): path not found (error 3)" and
// a line feed, from the failed call the platform recorded; without one,
// "zarn_top: USERS.DAT: out of memory (error 203)".
std::size_t FormatReasonLine(int code, FileStep step, char* buf, std::size_t size) {
  constexpr char kPrefix[] = "zarn_top: ";
  std::size_t n = 0;
  for (const char* p = kPrefix; *p != '\0' && n + 2 < size; ++p) buf[n++] = *p;
  std::size_t told = FormatFileFailure(code, true, buf + n, size - n - 1);
  if (told == 0) {
    char number[16];
    int length = std::snprintf(number, sizeof number, "%d", code);
    const char* parts[] = {StepFile(step), ": ", DosErrorText(code), " (error ",
                           length > 0 ? number : "?", ")"};
    for (const char* part : parts)
      for (const char* p = part; *p != '\0' && n + 2 < size; ++p) buf[n++] = *p;
  } else {
    n += told;
  }
  buf[n++] = '\n';
  return n;
}

}  // namespace

std::string RunErrorReason(int code, FileStep step) {
  char buf[1400];
  std::size_t n = FormatReasonLine(code, step, buf, sizeof buf);
  return std::string(buf, n);
}

std::string RunErrorLine(int code, FileStep step) {
  char buf[64];
  std::size_t n = FormatRunErrorLine(code, step, buf, sizeof buf);
  return std::string(buf, n);
}

void RunError(int code, FileStep step) {
  RunExitHooks();
  char buf[64];
  std::size_t n = FormatRunErrorLine(code, step, buf, sizeof buf);
  WriteStandardOutput(buf, n);
  // What failed, in words, for the sysop; after the hooks, so a terminal
  // has its modes back when it shows.
  static char reason[1400];
  std::size_t length = FormatReasonLine(code, step, reason, sizeof reason);
  WriteStandardError(reason, length);
  // No atexit handlers: the hooks have run, and nothing else may write.
  std::_Exit(code);
}
