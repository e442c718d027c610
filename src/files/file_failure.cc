#include "files/file_failure.h"

#include <cstring>
#include <string>

#include "base/escaped_text.h"
#include "base/fixed_text.h"
#include "files/dos_file.h"

namespace {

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

// "bbs (uid 1001)", or "uid 1001" for a uid without a name.
void AppendUser(char* buf, std::size_t size, std::size_t& n, const char* name,
                std::uint32_t uid) {
  if (name[0] != '\0') {
    AppendText(buf, size, n, name);
    AppendText(buf, size, n, " (");
  }
  AppendText(buf, size, n, "uid ");
  AppendDecimal(buf, size, n, uid);
  if (name[0] != '\0') AppendText(buf, size, n, ")");
}

// name is a DOS name, or with host_name a host path as given (a tool's
// file), which is not mapped again.
void Record(FileFailure& failure, const char* verb, std::string_view name, DosError code,
            bool host_name) {
  failure.code = code;
  failure.verb = verb;
  failure.named = true;
  KeepText(name, failure.dos_name);
  failure.host_path[0] = '\0';
  failure.damaged = false;
  failure.record_start = 0;
  failure.refusal[0] = '\0';
  if (code == kDosAccessDenied) std::memcpy(failure.refusal, g_refusal, sizeof g_refusal);
  g_refusal[0] = '\0';
  // Mapping the name may allocate; a failure to allocate leaves the host
  // path out rather than ending the run somewhere else.
  try {
    const std::string host = host_name ? std::string(name) : HostPath(name);
    AbsoluteHostPath(host.c_str(), failure.host_path, sizeof failure.host_path);
  } catch (...) {
    failure.host_path[0] = '\0';
  }
}

}  // namespace

void NameRunningProgram(const char* name) { g_program = name; }

void NoteLinkRefusal(const LinkRefusal& r) {
  char* buf = g_refusal;
  const std::size_t size = sizeof g_refusal;
  std::size_t n = 0;
  char path[kFailurePathRoom];
  AbsoluteHostPath(r.host_path, path, sizeof path);
  if (r.hard_link) {
    n = AppendEscaped(buf, size, n, path);
    AppendText(buf, size, n, " has ");
    AppendDecimal(buf, size, n, r.links);
    AppendText(buf, size, n, " hard links and belongs to ");
    AppendUser(buf, size, n, r.owner_name, r.owner);
    AppendText(buf, size, n, ", not to the owner of its folder, ");
    AppendUser(buf, size, n, r.folder_owner_name, r.folder_owner);
    AppendText(buf, size, n,
           "; a file of several hard links is read or replaced only when it belongs to the "
           "owner of its folder");
  } else {
    AppendText(buf, size, n, "symbolic link ");
    n = AppendEscaped(buf, size, n, path);
    AppendText(buf, size, n, " belongs to ");
    AppendUser(buf, size, n, r.owner_name, r.owner);
    AppendText(buf, size, n,
           "; links are followed only when they belong to root or to the user running ");
    AppendText(buf, size, n, g_program);
  }
  buf[n] = '\0';
}

void ForgetLinkRefusal() { g_refusal[0] = '\0'; }

DosError NoteFileFailure(FileFailure& failure, const char* verb, std::string_view dos_name,
                         DosError code) {
  if (code != kDosOk) Record(failure, verb, dos_name, code, false);
  return code;
}

DosError NoteHostFileFailure(FileFailure& failure, const char* verb, std::string_view host_path,
                             DosError code) {
  if (code != kDosOk) Record(failure, verb, host_path, code, true);
  return code;
}

FileFailure FailedCall(const char* verb, std::string_view dos_name, DosError code) {
  FileFailure failure;
  NoteFileFailure(failure, verb, dos_name, code);
  return failure;
}

FileFailure DamagedRecord(std::string_view dos_name, std::uint64_t record_start) {
  FileFailure failure;
  Record(failure, "read", dos_name, kDosDamagedRecord, false);
  failure.damaged = true;
  failure.record_start = record_start;
  return failure;
}

FileFailure UnnamedFailure(DosError code) {
  FileFailure failure;
  failure.code = code;
  return failure;
}

const char* DosErrorText(int code) {
  for (const ReasonRow& row : kReasons)
    if (row.code == code) return row.text;
  return "failed";
}

std::size_t FormatFileFailure(const FileFailure& failure, bool with_verb, char* buf,
                              std::size_t size) {
  if (size == 0) return 0;
  std::size_t n = 0;
  if (failure.named) {
    if (with_verb) {
      AppendText(buf, size, n, "cannot ");
      AppendText(buf, size, n, failure.verb);
      AppendText(buf, size, n, " ");
    }
    // The names may come from QUORVA.DAT or ZARN_TOP.CFG: a control byte
    // in them must not reach a terminal as a command.
    n = AppendEscaped(buf, size, n, failure.dos_name);
    // A DOS name that is the host path already (C:\QUORVA\QUORVA.DAT on
    // Windows, /srv/bbs/USERS.DAT here) is shown once.
    if (failure.host_path[0] != '\0' &&
        std::strcmp(failure.host_path, failure.dos_name) != 0) {
      AppendText(buf, size, n, " (");
      n = AppendEscaped(buf, size, n, failure.host_path);
      AppendText(buf, size, n, ")");
    }
    AppendText(buf, size, n, ": ");
    if (failure.damaged) {
      AppendText(buf, size, n, "damaged record at byte ");
      AppendDecimal(buf, size, n, failure.record_start);
    } else if (failure.refusal[0] != '\0') {
      AppendText(buf, size, n, failure.refusal);
    } else {
      AppendText(buf, size, n, DosErrorText(failure.code));
    }
    AppendText(buf, size, n, " (error ");
    AppendDecimal(buf, size, n, static_cast<std::uint64_t>(failure.code));
    AppendText(buf, size, n, ")");
  }
  buf[n] = '\0';
  return n;
}
