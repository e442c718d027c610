// The last DOS file call that failed, kept so that a fatal exit can say in
// words which file it was and why.  The record lives in fixed storage:
// reading it back (FormatFileFailure) neither allocates nor calls anything
// that is unsafe in a signal handler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Records a failed call on a DOS file (verb "open", "create", "read",
// "write", "close", "replace" or "delete") with its DOS error number, and
// answers that number so a caller can return through it.  The host path is
// the one the DOS name maps to, made absolute.
int NoteFileFailure(const char* verb, std::string_view dos_name, int code);

// The same for a file named by a host path as given (a tool's input or
// output), which is shown as it is rather than mapped as a DOS name.
int NoteHostFileFailure(const char* verb, std::string_view host_path, int code);

// Records a record file whose record starting at byte record_start is cut
// short (code 100, the damaged record).
void NoteDamagedRecord(std::string_view dos_name, std::uint64_t record_start);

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

// When the last recorded failure has this code: "C:\X (/abs/C:/X): path not
// found (error 3)", with "cannot VERB " in front when with_verb is set;
// otherwise nothing.  Writes at most size - 1 bytes and a terminating 0;
// answers the length.
std::size_t FormatFileFailure(int code, bool with_verb, char* buf, std::size_t size);

// The program a refused link's reason names ("the user running
// zarn_preview"); zarn_top unless a tool says otherwise.
void NameRunningProgram(const char* name);

// Tests: forgets the record.
void ClearFileFailure();

// The host path made absolute against the current directory, into out
// (size bytes, always terminated).  One per host.
void AbsoluteHostPath(const char* host_path, char* out, std::size_t size);
