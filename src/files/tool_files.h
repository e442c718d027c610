// The files of the publishing tools (zarn_preview and the like): named by
// host paths exactly as the user gave them, never through the DOS name
// mapping (no case-blind lookup, "\" a character of a name on a POSIX
// host), and opened and written by the rules of the DOS file services: the
// link rule, no wait on a FIFO, a folder, FIFO, socket or block device
// refused with 5, outputs written to a temporary file and renamed over the
// old one when whole.  A failure is
// noted with the host path (file_failure.h), so FormatFileFailure names
// it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "files/dos_file.h"

// Which file a name finally stands for: the same identity is the same file,
// whatever names, links or case lead to it (POSIX: device and inode;
// Windows: volume and file index).
struct FileIdentity {
  bool known = false;
  std::uint64_t device = 0;
  std::uint64_t number = 0;
};

inline bool SameFile(const FileIdentity& a, const FileIdentity& b) {
  return a.known && b.known && a.device == b.device && a.number == b.number;
}

// An input read whole.
struct HostInput {
  std::string bytes;
  FileIdentity identity;   // of the file read
  bool too_large = false;  // longer than the limit: bytes holds the limit only
  FileFailure failure;     // why the read failed
};

// Reads the file at host_path, at most limit bytes: a tool's input is read
// into memory, and a device such as /dev/zero (or a huge file) must not take
// all of it.  kDosOk or the DOS error number (the failure noted in input).
DosError ReadHostInput(std::string_view host_path, std::size_t limit, HostInput& input);

// CreateOutput for a host path as given: the name is not looked up
// case-blind, so "TOPCALL.html" never replaces a "TopCall.html" beside it.
DosError CreateHostOutput(std::string_view host_path, OutputFile& out);

// The file that a created output is to replace (the one CommitOutput puts
// the new file over, or the device written in place); known is false when
// there is none yet.
FileIdentity OutputTargetIdentity(const OutputFile& out);

// Whether two names in one folder are the same name to the host: byte for
// byte on a POSIX host, ASCII letters case-blind on Windows.
bool SameHostName(std::string_view a, std::string_view b);

// One per host: the identity of an open file.
FileIdentity HostFileIdentity(HostHandle handle);
