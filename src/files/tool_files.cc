#include "base/fixed_text.h"
#include "files/tool_files.h"

#include "files/dos_file_host.h"
#include "files/file_failure.h"

namespace {

// Read requests of this size until the limit is passed.
constexpr std::size_t kChunk = 65536;

}  // namespace

DosError ReadHostInput(std::string_view host_path, std::size_t limit, HostInput& input) {
  input = HostInput();
  DosFile file;
  DosError code = HostOpenExisting(host_path, NameForm::kHost, file);
  if (code != kDosOk) return NoteHostFileFailure(input.failure, "open", host_path, code);
  input.identity = HostFileIdentity(file.handle);
  // One byte past the limit tells a file that is longer from one that ends there.
  while (code == kDosOk && input.bytes.size() <= limit) {
    const std::size_t have = input.bytes.size();
    const std::size_t want = limit + 1 - have < kChunk ? limit + 1 - have : kChunk;
    input.bytes.resize(have + want);
    std::size_t got = 0;
    code = HostReadFile(file, input.bytes.data() + have, want, got);
    input.bytes.resize(have + got);
    if (got < want) break;  // the end of the file
  }
  if (code != kDosOk) {
    HostCloseFile(file);
    return NoteHostFileFailure(input.failure, "read", host_path, code);
  }
  if (input.bytes.size() > limit) {
    input.too_large = true;
    input.bytes.resize(limit);
  }
  return NoteHostFileFailure(input.failure, "close", host_path, HostCloseFile(file));
}

DosError CreateHostOutput(std::string_view host_path, OutputFile& out) {
  const DosError code = HostCreateOutput(host_path, NameForm::kHost, out);
  KeepText(host_path, out.dos_name);
  out.host_name = true;
  return NoteHostFileFailure(out.failure, "create", host_path, code);
}
