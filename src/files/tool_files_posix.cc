// The tools' files on a POSIX host: identities are device and inode.
#include <sys/stat.h>

#include "files/posix_handle.h"
#include "files/tool_files.h"

namespace {

FileIdentity IdentityOf(const struct stat& st) {
  return FileIdentity{true, static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

}  // namespace

FileIdentity HostFileIdentity(HostHandle handle) {
  struct stat st;
  if (!IsOpen(handle) || ::fstat(FdOf(handle), &st) != 0) return FileIdentity();
  return IdentityOf(st);
}

FileIdentity OutputTargetIdentity(const OutputFile& out) {
  // A device is written in place through the handle; otherwise the target
  // path is free of links (the create followed them), and the rename
  // replaces whatever that name holds.
  if (out.temp_path.empty()) return HostFileIdentity(out.handle);
  struct stat st;
  if (::lstat(out.target_path.c_str(), &st) != 0) return FileIdentity();
  return IdentityOf(st);
}

bool SameHostName(std::string_view a, std::string_view b) { return a == b; }
