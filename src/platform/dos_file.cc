#include "platform/dos_file.h"

#include "platform/dos_file_host.h"
#include "platform/file_failure.h"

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

void KeepName(std::string_view name, char (&room)[kDosNameRoom]) {
  const std::size_t n = name.size() < kDosNameRoom ? name.size() : kDosNameRoom - 1;
  name.copy(room, n);
  room[n] = '\0';
}

namespace {

// A failed call on a file that is open: its name is of the form it was
// opened by.
int NoteFailure(const char* verb, const char* name, bool host_name, int code) {
  return host_name ? NoteHostFileFailure(verb, name, code) : NoteFileFailure(verb, name, code);
}

int Opened(std::string_view dos_name, DosFile& file, int code) {
  file.host_name = false;
  if (code != 0) return NoteFileFailure("open", dos_name, code);
  KeepName(dos_name, file.dos_name);
  file.position = 0;
  return 0;
}

}  // namespace

int OpenRecordFile(std::string_view dos_name, DosFile& file) {
  // Nothing writes a record file through its reader, so it is opened for
  // reading only, no lock taken: a read-only or immutable copy is read as
  // usual.
  return Opened(dos_name, file, HostOpenExisting(dos_name, NameForm::kDos, file));
}

int OpenTextFile(std::string_view dos_name, DosFile& file) {
  return Opened(dos_name, file, HostOpenExisting(dos_name, NameForm::kDos, file));
}

int ReadFile(DosFile& file, void* buffer, std::size_t count, std::size_t& got) {
  const int code = HostReadFile(file, buffer, count, got);
  file.position += got;
  return NoteFailure("read", file.dos_name, file.host_name, code);
}

int ReadFileAt(DosFile& file, std::uint64_t offset, void* buffer, std::size_t count,
               std::size_t& got) {
  // Several threads may read one file this way, so nothing is noted here:
  // the thread that acts on a failure notes it (the position read so far
  // is left alone too).
  return HostReadFileAt(file, offset, buffer, count, got);
}

int CloseFile(DosFile& file) {
  return NoteFailure("close", file.dos_name, file.host_name, HostCloseFile(file));
}

int DeleteFile(std::string_view dos_name) {
  return NoteFileFailure("delete", dos_name, HostDeleteFile(dos_name));
}

int CreateOutput(std::string_view dos_name, OutputFile& out) {
  const int code = HostCreateOutput(dos_name, NameForm::kDos, out);
  KeepName(dos_name, out.dos_name);
  out.host_name = false;
  return NoteFileFailure("create", dos_name, code);
}

// A tool's output is named by its whole host path, which a DOS name's room
// may not hold.
int WriteOutput(OutputFile& out, const void* data, std::size_t count) {
  const int code = HostWriteOutput(out, data, count);
  if (out.host_name) return NoteHostFileFailure("write", out.target_path, code);
  return NoteFileFailure("write", out.dos_name, code);
}

int CommitOutput(OutputFile& out) {
  // The names are kept: the host's commit resets the rest of out.
  char dos_name[kDosNameRoom];
  KeepName(out.dos_name, dos_name);
  const bool host_name = out.host_name;
  const std::string target = host_name ? out.target_path : std::string();
  const int code = HostCommitOutput(out);
  if (host_name) return NoteHostFileFailure("replace", target, code);
  return NoteFileFailure("replace", dos_name, code);
}
