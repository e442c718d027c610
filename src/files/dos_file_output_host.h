// The output files' two halves: dos_file_output.cc keeps the temporary
// files the exit hooks remove, makes and reads the temporary names and
// runs the create, commit and discard steps; dos_file_output_posix.cc and
// its Windows twin do the system calls those steps need (the Host calls
// below).
#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "files/dos_file.h"

// A temporary file the exit hooks remove if the program ends before it is
// committed.  Fixed storage, so the hook reads plain memory only.  With a
// folder handle (POSIX) the entry owns it and temp is the name in that
// folder; without one (Windows) temp is the whole path.
constexpr std::size_t kPendingNameRoom = 1024;
struct PendingOutput {
  volatile std::sig_atomic_t active;
  HostHandle folder;  // the folder holding the temporary file and its target
  HostHandle file;    // the temporary file while the hooks must close it first
  HostHandle lock;    // a second handle holding the file's lock until the
                      // commit has put the file in place
  std::size_t folder_length;  // the folder's path at the start of out's paths
  char temp[kPendingNameRoom];
};

// What the new file keeps of the one it replaces.
struct KeptMarks {
  bool replacing = false;
  std::uint32_t owner = 0;       // POSIX: the owner and group, where allowed,
  std::uint32_t group = 0;
  std::uint32_t mode = 0;        // and the permission bits
  std::uint32_t attributes = 0;  // Windows: the hidden, system and archive marks
};

// Where a temporary file is made: the target's folder (its handle, if the
// host has one, and its path ending in the separator or empty), the
// target's name in it, and the marks to keep.
struct TempPlace {
  HostHandle folder;
  std::string folder_path;
  std::string target_name;
  KeptMarks marks;
};

// Removes stale temporary files beside the target and makes a new one,
// registered before it exists, so that no moment passes in which a signal
// or a break could leave it behind.  On success out holds it and its
// pending entry holds the folder handle; on failure the handle stays the
// caller's.  kDosOk or the DOS error number.
DosError CreateTemporary(const TempPlace& place, OutputFile& out);

// The temporary names: hidden, beside the target, unlike any name the BBS
// looks for, and unpredictable, so that nobody can plant them ahead:
// ".NAME.zarn<pid>-<16 hex digits>.tmp", NAME cut to 200 characters.
std::string TempBase(std::string_view target_name);
std::string TempName(std::string_view base, unsigned long pid, unsigned long long random_bits);
// The process id in a temporary name made for base by this program (the
// unpredictable form, or the counted form of earlier releases), or 0.
unsigned long TempNamePid(std::string_view name, std::string_view base);
// How every temporary name of base starts and ends, for a folder listing
// that narrows to them.
std::string TempHead(std::string_view base);
inline constexpr char kTempEnd[] = ".tmp";

// A name this program gives base's temporary files.  Such a file whose
// lock nobody holds is stale: a run killed outright (SIGKILL, power loss)
// could not remove it, the next run that replaces the same file does.  A
// live run holds the lock on each of its temporaries, so its process id is
// never asked about (it says nothing across PID namespaces or machines
// that share the folder).
bool IsTemporaryName(std::string_view name, std::string_view base);

void ResetOutput(OutputFile& out);
// Closes and removes the temporary file after a failure; the code is
// passed through.
DosError DiscardOutput(OutputFile& out, DosError code);

// Flushes and closes the temporary file and renames it over the target,
// or closes a device written in place.  The same on every host.
DosError PutOutputInPlace(OutputFile& out);

// The shared half's own failures.  Each host numbers them as its own
// error for the same case (dos_file_errors_*.cc).
enum class OutputFault : std::uint8_t {
  kNotOpen,      // an output whose file is not open
  kTooManyOpen,  // every pending entry taken
  kNameTooLong,  // a name longer than an entry holds
  kNamesTaken,   // every temporary name tried was taken
};
DosError DosErrorFor(OutputFault fault, const std::string& host_path);

// The host's half: the calls that differ between POSIX and Windows.

// What a temporary name is made of besides its target's name: the
// process id and 64 unpredictable bits (without the system's numbers the
// clock and a counter still differ from run to run; the exclusive create
// refuses any name taken).
struct TempNameParts {
  unsigned long pid = 0;
  unsigned long long random_bits = 0;
};
TempNameParts HostTempNameParts();

// Removes the temporary files beside place's target whose lock can be
// taken (no live run holds them).
void HostRemoveStaleTemporaries(const TempPlace& place, std::string_view base);

// A temporary file made exclusively and locked, the lock held until the
// file and lock are closed.  name_taken when the name was there already,
// or a cleanup took the new file meanwhile: another name is then tried.
struct NewTemporary {
  HostError error;
  bool name_taken = false;
  HostHandle file;
  HostHandle lock;
};
NewTemporary HostCreateTemporary(const TempPlace& place, const std::string& name,
                                 const std::string& path);

// Called from the exit hooks and signal handlers: only async-signal-safe
// calls.
void HostRemovePending(const PendingOutput& pending);

// The steps of a commit.
HostError HostFlush(HostHandle file);
HostError HostClose(HostHandle file);
// Puts the temporary file of the entry in place of the target.
HostError HostReplace(const PendingOutput& pending, const OutputFile& out);
