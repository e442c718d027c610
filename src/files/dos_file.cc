#include "base/fixed_text.h"
#include "files/dos_file.h"

#include "files/dos_file_host.h"
#include "files/dos_file_output_host.h"
#include "files/file_failure.h"

namespace {
// DOS uses a composed file name up to this many characters.
constexpr std::size_t kDosNameLimit = 79;
}  // namespace

std::string ComposeName(std::string_view dir, std::string_view name) {
  std::string joined;
  joined.reserve(dir.size() + name.size());
  joined.append(dir);
  joined.append(name);
  if (joined.size() > kDosNameLimit) joined.resize(kDosNameLimit);
  return joined;
}

namespace {

DosError Opened(std::string_view dos_name, DosFile& file, DosError code) {
  if (code != kDosOk) return NoteFileFailure(file.failure, "open", dos_name, code);
  KeepText(dos_name, file.dos_name);
  file.position = 0;
  return kDosOk;
}

}  // namespace

DosError OpenRecordFile(std::string_view dos_name, DosFile& file) {
  // Nothing writes a record file through its reader, so it is opened for
  // reading only, no lock taken: a read-only or immutable copy is read as
  // usual.
  return Opened(dos_name, file, HostOpenExisting(dos_name, NameForm::kDos, file));
}

DosError OpenTextFile(std::string_view dos_name, DosFile& file) {
  return Opened(dos_name, file, HostOpenExisting(dos_name, NameForm::kDos, file));
}

DosError ReadFile(DosFile& file, void* buffer, std::size_t count, std::size_t& got) {
  const DosError code = HostReadFile(file, buffer, count, got);
  file.position += got;
  return NoteFileFailure(file.failure, "read", file.dos_name, code);
}

DosError ReadFileAt(DosFile& file, std::uint64_t offset, void* buffer, std::size_t count,
                    std::size_t& got) {
  // Several threads may read one file this way, so nothing is noted here:
  // the thread that acts on a failure makes its own (FailedCall), and the
  // position read so far is left alone too.
  return HostReadFileAt(file, offset, buffer, count, got);
}

DosError CloseFile(DosFile& file) {
  return NoteFileFailure(file.failure, "close", file.dos_name, HostCloseFile(file));
}

DosError DeleteFile(std::string_view dos_name, FileFailure& failure) {
  return NoteFileFailure(failure, "delete", dos_name, HostDeleteFile(dos_name));
}

DosError CreateOutput(std::string_view dos_name, OutputFile& out) {
  const DosError code = HostCreateOutput(dos_name, NameForm::kDos, out);
  KeepText(dos_name, out.dos_name);
  out.host_name = false;
  return NoteFileFailure(out.failure, "create", dos_name, code);
}

// A tool's output is named by its whole host path, which a DOS name's room
// may not hold.
DosError WriteOutput(OutputFile& out, const void* data, std::size_t count) {
  const DosError code = HostWriteOutput(out, data, count);
  if (out.host_name) return NoteHostFileFailure(out.failure, "write", out.target_path, code);
  return NoteFileFailure(out.failure, "write", out.dos_name, code);
}

DosError CommitOutput(OutputFile& out) {
  // The target's path is kept: putting the file in place resets it.
  const std::string target = out.host_name ? out.target_path : std::string();
  const DosError code = PutOutputInPlace(out);
  if (out.host_name) return NoteHostFileFailure(out.failure, "replace", target, code);
  return NoteFileFailure(out.failure, "replace", out.dos_name, code);
}
