// Test installations for the Top 10 lists: ZARN_TOP.CFG, QUORVA.DAT in
// SYS\, USERS.DAT in DATA\, templates in TPL\, all in one temporary folder
// that is also the run's current directory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "support/fixtures.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "testkit/user_record_builder.h"

using FixtureUser = UserRecordFields;

// The 390 bytes of a user record; the bytes the lists do not read hold a
// filler so that a reader that strays shows.
inline std::string UserBytes(const FixtureUser& user) { return UserRecord(user, '\xA5'); }

inline std::string UsersBytes(const std::vector<FixtureUser>& users) {
  std::string bytes;
  for (const FixtureUser& u : users) bytes += UserBytes(u);
  return bytes;
}

struct ListsInstallation {
  TempDir dir;
  ConfigRec config = FixtureConfig("SYS\\", "TPL\\");

  ListsInstallation() {
    WriteConfig();
    dir.Write("SYS/QUORVA.DAT", SystemRecBytes("DATA\\"));
    dir.Write("DATA/USERS.DAT", "");
  }
  void WriteConfig() { dir.Write("ZARN_TOP.CFG", ConfigBytes(config)); }
  void WriteUsers(const std::vector<FixtureUser>& users) {
    dir.Write("DATA/USERS.DAT", UsersBytes(users));
  }
  // name such as "CALL_MID.ASC"
  void WriteTemplate(std::string_view name, std::string_view bytes) {
    dir.Write("TPL/" + std::string(name), bytes);
  }
  // The three templates of a list for both extensions.
  void WriteTemplates(std::string_view key, std::string_view hdr,
                      std::string_view mid, std::string_view ftr) {
    for (const char* ext : {".ASC", ".ANS"}) {
      WriteTemplate(std::string(key) + "_HDR" + ext, hdr);
      WriteTemplate(std::string(key) + "_MID" + ext, mid);
      WriteTemplate(std::string(key) + "_FTR" + ext, ftr);
    }
  }
  // The smallest installation whose bulletin names a user: one caller "A"
  // with 1 call, and the callers' templates hdr, "|U1" and ftr.
  void WriteOneCaller(std::string_view hdr = "h", std::string_view ftr = "f") {
    WriteUsers({{.name = "A", .calls = 1}});
    WriteTemplates("CALL", hdr, "|U1", ftr);
  }
  ProgramResult Run(const std::vector<std::string>& args) {
    return RunZarnTop(dir.path(), args);
  }
};

// The console text after the banner (the run has no terminal, so the
// console goes to standard error).
inline std::string AfterBanner(const std::string& err) {
  std::size_t at = err.find("Creating Top 10 ");
  return at == std::string::npos ? std::string() : err.substr(at);
}

// The run-time error line: "Runtime error 002 at XXXX:XXXX." and CR LF.
inline bool IsRunErrorLine(const std::string& out, int code) {
  char prefix[32];
  std::snprintf(prefix, sizeof prefix, "Runtime error %03d at ", code);
  return out.size() == 33 && out.rfind(prefix, 0) == 0 && out[25] == ':' &&
         out.substr(30) == ".\r\n";
}

// The callers' progress line, the console's first after the banner.
inline constexpr char kCallersLine[] = "Creating Top 10 Callers     : TOPCALL.ASC/ANS\n";

// A name as a bulletin shows it: padded with blanks to 30 characters.
inline std::string Pad30(std::string text) {
  text.resize(30, ' ');
  return text;
}
