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

// The DOS error number in words: "path not found" for 3, "out of memory"
// for 203; "failed" for a number without a text of its own.
const char* DosErrorText(int code);

// When the last recorded failure has this code: "C:\X (/abs/C:/X): path not
// found (error 3)", with "cannot VERB " in front when with_verb is set;
// otherwise nothing.  Writes at most size - 1 bytes and a terminating 0;
// answers the length.
std::size_t FormatFileFailure(int code, bool with_verb, char* buf, std::size_t size);

// Tests: forgets the record.
void ClearFileFailure();

// The host path made absolute against the current directory, into out
// (size bytes, always terminated).  One per host.
void AbsoluteHostPath(const char* host_path, char* out, std::size_t size);
