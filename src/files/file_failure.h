// A failed DOS file call, kept so that a fatal exit can say in words which
// file it was and why.  The failure is a value in fixed storage: telling
// it (FormatFileFailure) neither allocates nor calls anything that is
// unsafe in a signal handler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "files/dos_error.h"

// Long host paths are cut; the DOS name is at most 79 characters.
constexpr std::size_t kFailurePathRoom = 1024;
// A refused link's path, its owners and why.
constexpr std::size_t kRefusalRoom = 1400;

// Which call failed (verb "open", "create", "read", "write", "close",
// "replace" or "delete"), on which file and why.  The DOS file services
// fill it in the file they were called on (DosFile and OutputFile keep
// one); a failure without a file (named false) is told by its code alone.
struct FileFailure {
  DosError code = kDosOk;
  const char* verb = "";
  bool named = false;
  char dos_name[kDosNameRoom] = {};       // or a host path as given (a tool's file)
  char host_path[kFailurePathRoom] = {};  // the one the name maps to, made absolute
  bool damaged = false;                   // a record cut short (code 100)
  std::uint64_t record_start = 0;
  char refusal[kRefusalRoom] = {};  // the link rule's reason, if it refused
};

// Fills failure for a failed call on a DOS file when code is not kDosOk,
// and gives back code so a caller can return through it.
DosError NoteFileFailure(FileFailure& failure, const char* verb, std::string_view dos_name,
                         DosError code);

// The same for a file named by a host path as given (a tool's input or
// output), which is shown as it is rather than mapped as a DOS name.
DosError NoteHostFileFailure(FileFailure& failure, const char* verb, std::string_view host_path,
                             DosError code);

// A failed call that the DOS file services did not note (a read at an
// offset, which several threads may make).
FileFailure FailedCall(const char* verb, std::string_view dos_name, DosError code);

// A record file whose record starting at byte record_start is cut short
// (code 100, the damaged record).
FileFailure DamagedRecord(std::string_view dos_name, std::uint64_t record_start);

// A failure with no file to name (getting memory).
FileFailure UnnamedFailure(DosError code);

// Why the link rule refused a host path: a symbolic link that belongs to
// another user, or a file of several hard links that does not belong to
// the owner of its folder.  Noted by the walk that refuses it; the next
// failure noted with code 5 takes it as its reason ("symbolic link
// /abs/C: belongs to bbs (uid 1001); links are followed only when ...").
// Names empty when the user database knows no name for the uid.
struct LinkRefusal {
  bool hard_link = false;          // else a symbolic link
  const char* host_path = "";      // the link or file refused
  std::uint32_t owner = 0;
  const char* owner_name = "";
  std::uint64_t links = 0;         // hard links of the file
  std::uint32_t folder_owner = 0;  // the owner of the folder it is in
  const char* folder_owner_name = "";
};
void NoteLinkRefusal(const LinkRefusal& refusal);
// Drops a refusal that no failure took (a walk that starts again).
void ForgetLinkRefusal();

// The DOS error number in words: "path not found" for 3, "out of memory"
// for 203; "failed" for a number without a text of its own.
const char* DosErrorText(int code);

// For a named failure: "C:\X (/abs/C:/X): path not found (error 3)", with
// "cannot VERB " in front when with_verb is set; for an unnamed one
// nothing.  Writes at most size - 1 bytes and a terminating 0; gives the
// length.
std::size_t FormatFileFailure(const FileFailure& failure, bool with_verb, char* buf,
                              std::size_t size);

// The program a refused link's reason names ("the user running
// zarn_preview"); zarn_top unless a tool says otherwise.
void NameRunningProgram(const char* name);

// The host path made absolute against the current directory, into out
// (size bytes, always terminated).  One per host.
void AbsoluteHostPath(const char* host_path, char* out, std::size_t size);
