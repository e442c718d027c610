// The DOS file services on the host: DOS names mapped to host paths, the
// DOS open modes and the DOS error numbers.  Every call gives kDosOk or the
// DOS error number; the caller decides whether a failure only chooses
// another path (a missing file skipped) or is fatal (RunError).  A failed call is noted in its
// file's failure (file_failure.h), which the caller hands to RunError, so
// the fatal exit names the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "files/dos_error.h"
#include "files/file_failure.h"

// Joins a directory text and a fixed name with nothing between them and
// keeps the first 79 characters, as every composed DOS file name is used.
std::string ComposeName(std::string_view dir, std::string_view name);

// Maps a DOS file name to the host path: "\" becomes "/", a drive prefix
// "C:" stays the first component (a folder or link in the working
// directory), and a component that does not exist as written is looked up
// case-blind (ASCII letters only).  A name that does not exist keeps the
// case it was written in.
std::string HostPath(std::string_view dos_name);

// kDosFileNotFound is the one failure of an optional open (one whose
// caller goes on without the file) that takes that path (a first run, no exclusions, a template skipped).  Any other
// failure of those opens is fatal with its number.

// The operations whose errors are told apart (EIO differs for reads and writes).
enum class FileOp : std::uint8_t { kOpen, kCreate, kRead, kWrite, kClose, kDelete };

// The DOS number for a host error.  ENOENT gives 2 when the parent
// directory of host_path exists and 3 when it does not.
DosError DosErrorFor(HostError host_error, FileOp op, const std::string& host_path);

// An open file as the host knows it (a POSIX descriptor, a Windows
// HANDLE); only the host files interpret the value.
struct HostHandle {
  std::intptr_t value = -1;  // -1: no file
};

inline bool IsOpen(HostHandle handle) { return handle.value != -1; }

// An open file for reading.
struct DosFile {
  HostHandle handle;
  char dos_name[kDosNameRoom] = {};  // as it was opened, for messages
  std::uint64_t position = 0;        // bytes read so far
  FileFailure failure;               // the last call on it that failed
};

// Record files (ZARN_TOP.CFG, QUORVA.DAT, USERS.DAT): an existing file,
// reading only, deny none; nothing writes them through this, so a
// read-only or immutable copy is read as usual.
DosError OpenRecordFile(std::string_view dos_name, DosFile& file);

// Text files (EXCLUDE.DAT, templates): an existing file, reading only.
// Both opens refuse a folder, FIFO, socket or block device with 5, and
// neither waits (a FIFO without a writer is refused at once).  On a POSIX
// host a symbolic link on the way is followed only when it belongs to the
// running user or to root; any other refuses the open with 5.
DosError OpenTextFile(std::string_view dos_name, DosFile& file);

// Reads up to count bytes; got tells how many arrived (fewer only at the
// end of the file).
DosError ReadFile(DosFile& file, void* buffer, std::size_t count, std::size_t& got);

// The size of an open file in bytes; 0 for a device, whose size nobody
// knows before the end.  Only a hint (the file may change meanwhile).
std::uint64_t OpenFileSize(const DosFile& file);

// The same from byte offset, so that several threads may read one file at
// once.  On POSIX the file position stays where it was; on Windows the read
// moves it, so a file once read at offsets is not read in order again.
DosError ReadFileAt(DosFile& file, std::uint64_t offset, void* buffer, std::size_t count,
               std::size_t& got);

// Whether ReadFileAt works on the file: not on a terminal or another
// device that cannot seek, which is read in order only.
bool ReadsAtOffsets(const DosFile& file);

DosError CloseFile(DosFile& file);

// Removes a file by DOS name (a link as the name is removed itself); a
// failure is noted in failure.
DosError DeleteFile(std::string_view dos_name, FileFailure& failure);

// A file that is written: the bytes go to a temporary file in the target's
// directory, which replaces the target only on CommitOutput.  A symbolic
// link (allowed by the rule above) stays a link; the file it points to is
// replaced.  While an output is open its temporary file is removed by the
// exit hooks, so a run-time error part-way leaves the previous file as it
// was.  Temporary names hold an unpredictable part; a run holds a lock on
// each of its temporaries while it lives, and a stale one beside the file
// replaced is removed only when its lock can be taken.
struct OutputFile {
  HostHandle handle;
  char dos_name[kDosNameRoom] = {};  // as it was created, for messages
  std::string target_path;  // host path that is replaced
  std::string temp_path;    // host path of the temporary file
  int pending_slot = -1;    // its entry among the files the exit hooks remove
  bool host_name = false;   // named by a host path as given (tool_files.h)
  FileFailure failure;      // the last call on it that failed
};

// Creates the output.  An existing target that may not be written (read
// only, immutable) is refused with 5 before anything is written, and so is
// a folder, FIFO, socket or block device; a character device (/dev/null)
// is written in place.
DosError CreateOutput(std::string_view dos_name, OutputFile& out);

// Writes all count bytes: a short write, ENOSPC or EDQUOT give 101.
DosError WriteOutput(OutputFile& out, const void* data, std::size_t count);

// Flushes, closes and renames the temporary file over the target.
DosError CommitOutput(OutputFile& out);

// Closes and removes the temporary file; the target stays as it was.
void AbandonOutput(OutputFile& out);

// The current directory as the host reports it ("/home/bbs/top"; on DOS
// and Windows "C:\BBS\TOP"), with no separator appended.
std::string CurrentDirectory();

// The separator the host puts between the names of a path: "/" on a POSIX
// host, "\" on DOS and Windows.
char HostSeparator();
