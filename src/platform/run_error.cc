#include "platform/run_error.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include "platform/exit_hooks.h"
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

}  // namespace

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
  // No atexit handlers: the hooks have run, and nothing else may write.
  std::_Exit(code);
}
