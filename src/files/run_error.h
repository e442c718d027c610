// The run-time error exit: the one way a fatal file step ends the program.
#pragma once

#include <cstdint>
#include <string>

#include "files/file_failure.h"

// Every file step whose failure is fatal.  Each has one fixed place in the
// table in run_error.cc, so that a code and a place tell which step failed.
enum class FileStep : std::uint8_t {
  kConfigOpen,       // opening an existing ZARN_TOP.CFG
  kConfigRead,       // reading ZARN_TOP.CFG
  kConfigClose,      // closing ZARN_TOP.CFG after the read
  kConfigCreate,     // creating ZARN_TOP.CFG
  kConfigWrite,      // writing ZARN_TOP.CFG
  kConfigCommit,     // closing and putting the new ZARN_TOP.CFG in place
  kSystemRead,       // reading QUORVA.DAT
  kSystemClose,      // closing QUORVA.DAT
  kUsersOpen,        // opening USERS.DAT
  kUsersRead,        // reading a USERS.DAT record
  kUsersClose,       // closing USERS.DAT
  kExcludeOpen,      // opening an existing EXCLUDE.DAT
  kExcludeRead,      // reading EXCLUDE.DAT
  kExcludeClose,     // closing EXCLUDE.DAT
  kBulletinCreate,   // creating a bulletin file
  kBulletinWrite,    // writing a bulletin file
  kBulletinCommit,   // closing and putting a bulletin file in place
  kBulletinDelete,   // removing a bulletin whose middle template is missing
  kTemplateOpen,     // opening a template that exists
  kTemplateRead,     // reading a template
  kTemplateClose,    // closing a template
  kDataCreate,       // creating TOP10.JSON or TOP10.CSV (-JSON)
  kDataWrite,        // writing TOP10.JSON or TOP10.CSV
  kDataCommit,       // closing and putting TOP10.JSON or TOP10.CSV in place
  kMemory,           // getting memory (heap overflow, 203)
};

// "Runtime error 002 at 0001:0003." followed by CR LF.
std::string RunErrorLine(int code, FileStep step);

// The line RunError writes to standard error after that line: "zarn_top: ",
// the failed call, the DOS name and absolute host path of its file and the
// reason in words, a line feed at the end.
std::string RunErrorReason(const FileFailure& failure, FileStep step);

// Runs the exit hooks (terminal modes back, unfinished temporary files
// removed), writes the fatal error line of the failure's code to standard
// output and the reason line to standard error, and ends the program with
// the code as exit status.  The failing step hands over its failure: the
// file call's (DosFile::failure, OutputFile::failure), or one made for it
// (DamagedRecord, UnnamedFailure).  Nothing is written through the console
// services.
[[noreturn]] void RunError(const FileFailure& failure, FileStep step);
