#include "platform/file_failure.h"

#include <cstring>
#include <string>

#include "base/escaped_text.h"
#include "platform/dos_file.h"

namespace {

// Long host paths are cut; the DOS name is at most 79 characters.
constexpr std::size_t kHostPathRoom = 1024;
// A refused link's path, its owners and why.
constexpr std::size_t kRefusalRoom = 1400;

struct FileFailure {
  bool set = false;
  int code = 0;
  const char* verb = "";
  char dos_name[kDosNameRoom] = {};
  char host_path[kHostPathRoom] = {};
  bool damaged = false;
  std::uint64_t record_start = 0;
  char refusal[kRefusalRoom] = {};  // the link rule's reason, if it refused
};

FileFailure g_failure;

// The program the link rule's reason names as the one running.
const char* g_program = "zarn_top";

// The link rule's reason, until a failure takes it.
char g_refusal[kRefusalRoom] = {};

struct ReasonRow {
  int code;
  const char* text;
};

// DOS's own names for its error numbers, and those of the run-time library
// for 100 and above.
constexpr ReasonRow kReasons[] = {
    {kDosFileNotFound, "file not found"},
    {kDosPathNotFound, "path not found"},
    {kDosTooManyOpenFiles, "too many open files"},
    {kDosAccessDenied, "access denied"},
    {kDosInvalidHandle, "invalid handle"},
    {kDosInvalidAccessMode, "invalid access mode"},
    {kDosInvalidDrive, "invalid drive"},
    {kDosSharingViolation, "sharing violation"},
    {kDosLockViolation, "lock violation"},
    {kDosDamagedRecord, "damaged record"},
    {kDosDiskFull, "disk full"},
    {kDosWriteProtected, "disk write-protected"},
    {kDosUnknownUnit, "unknown unit"},
    {kDosDriveNotReady, "drive not ready"},
    {kDosUnknownCommand, "unknown command"},
    {kDosDataError, "data error"},
    {kDosBadRequestLength, "bad request length"},
    {kDosSeekError, "seek error"},
    {kDosUnknownMedia, "unknown media type"},
    {kDosSectorNotFound, "sector not found"},
    {kDosPrinterOutOfPaper, "printer out of paper"},
    {kDosWriteFault, "write fault"},
    {kDosReadFault, "read fault"},
    {kDosGeneralFailure, "general failure"},
    {kDosOutOfMemory, "out of memory"},
};

// Appends text to buf at n without passing size - 1.
void Append(char* buf, std::size_t size, std::size_t& n, const char* text) {
  while (*text != '\0' && n + 1 < size) buf[n++] = *text++;
}

void AppendNumber(char* buf, std::size_t size, std::size_t& n, std::uint64_t value) {
  char digits[24];
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0 && n + 1 < size) buf[n++] = digits[--count];
}

// "bbs (uid 1001)", or "uid 1001" for a uid without a name.
void AppendUser(char* buf, std::size_t size, std::size_t& n, const char* name,
                std::uint32_t uid) {
  if (name[0] != '\0') {
    Append(buf, size, n, name);
    Append(buf, size, n, " (");
  }
  Append(buf, size, n, "uid ");
  AppendNumber(buf, size, n, uid);
  if (name[0] != '\0') Append(buf, size, n, ")");
}

// name is a DOS name, or with host_name a host path as given (a tool's
// file), which is not mapped again.
void Record(const char* verb, std::string_view dos_name, int code, bool host_name = false) {
  g_failure.set = false;
  g_failure.code = code;
  g_failure.verb = verb;
  const std::size_t length = dos_name.size() < sizeof g_failure.dos_name
                                 ? dos_name.size()
                                 : sizeof g_failure.dos_name - 1;
  dos_name.copy(g_failure.dos_name, length);
  g_failure.dos_name[length] = '\0';
  g_failure.host_path[0] = '\0';
  g_failure.damaged = false;
  g_failure.record_start = 0;
  g_failure.refusal[0] = '\0';
  if (code == kDosAccessDenied) std::memcpy(g_failure.refusal, g_refusal, sizeof g_refusal);
  g_refusal[0] = '\0';
  // Mapping the name may allocate; a failure to allocate leaves the host
  // path out rather than ending the run somewhere else.
  try {
    const std::string host = host_name ? std::string(dos_name) : HostPath(dos_name);
    AbsoluteHostPath(host.c_str(), g_failure.host_path, sizeof g_failure.host_path);
  } catch (...) {
    g_failure.host_path[0] = '\0';
  }
  g_failure.set = true;
}

}  // namespace

void NameRunningProgram(const char* name) { g_program = name; }

void NoteLinkRefusal(const LinkRefusal& r) {
  char* buf = g_refusal;
  const std::size_t size = sizeof g_refusal;
  std::size_t n = 0;
  char path[kHostPathRoom];
  AbsoluteHostPath(r.host_path, path, sizeof path);
  if (r.hard_link) {
    n = AppendEscaped(buf, size, n, path);
    Append(buf, size, n, " has ");
    AppendNumber(buf, size, n, r.links);
    Append(buf, size, n, " hard links and belongs to ");
    AppendUser(buf, size, n, r.owner_name, r.owner);
    Append(buf, size, n, ", not to the owner of its folder, ");
    AppendUser(buf, size, n, r.folder_owner_name, r.folder_owner);
    Append(buf, size, n,
           "; a file of several hard links is read or replaced only when it belongs to the "
           "owner of its folder");
  } else {
    Append(buf, size, n, "symbolic link ");
    n = AppendEscaped(buf, size, n, path);
    Append(buf, size, n, " belongs to ");
    AppendUser(buf, size, n, r.owner_name, r.owner);
    Append(buf, size, n,
           "; links are followed only when they belong to root or to the user running ");
    Append(buf, size, n, g_program);
  }
  buf[n] = '\0';
}

void ForgetLinkRefusal() { g_refusal[0] = '\0'; }

int NoteFileFailure(const char* verb, std::string_view dos_name, int code) {
  if (code != 0) Record(verb, dos_name, code);
  return code;
}

int NoteHostFileFailure(const char* verb, std::string_view host_path, int code) {
  if (code != 0) Record(verb, host_path, code, true);
  return code;
}

void NoteDamagedRecord(std::string_view dos_name, std::uint64_t record_start) {
  Record("read", dos_name, kDosDamagedRecord);
  g_failure.damaged = true;
  g_failure.record_start = record_start;
}

const char* DosErrorText(int code) {
  for (const ReasonRow& row : kReasons)
    if (row.code == code) return row.text;
  return "failed";
}

std::size_t FormatFileFailure(int code, bool with_verb, char* buf, std::size_t size) {
  if (size == 0) return 0;
  std::size_t n = 0;
  if (g_failure.set && g_failure.code == code) {
    if (with_verb) {
      Append(buf, size, n, "cannot ");
      Append(buf, size, n, g_failure.verb);
      Append(buf, size, n, " ");
    }
    // The names may come from QUORVA.DAT or ZARN_TOP.CFG: a control byte
    // in them must not reach a terminal as a command.
    n = AppendEscaped(buf, size, n, g_failure.dos_name);
    // A DOS name that is the host path already (C:\QUORVA\QUORVA.DAT on
    // Windows, /srv/bbs/USERS.DAT here) is shown once.
    if (g_failure.host_path[0] != '\0' &&
        std::strcmp(g_failure.host_path, g_failure.dos_name) != 0) {
      Append(buf, size, n, " (");
      n = AppendEscaped(buf, size, n, g_failure.host_path);
      Append(buf, size, n, ")");
    }
    Append(buf, size, n, ": ");
    if (g_failure.damaged) {
      Append(buf, size, n, "damaged record at byte ");
      AppendNumber(buf, size, n, g_failure.record_start);
    } else if (g_failure.refusal[0] != '\0') {
      Append(buf, size, n, g_failure.refusal);
    } else {
      Append(buf, size, n, DosErrorText(code));
    }
    Append(buf, size, n, " (error ");
    AppendNumber(buf, size, n, static_cast<std::uint64_t>(code));
    Append(buf, size, n, ")");
  }
  buf[n] = '\0';
  return n;
}

void ClearFileFailure() { g_failure.set = false; }
