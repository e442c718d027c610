// The notes of a run without a terminal: orderly outcomes that the sysop
// would not see otherwise go to standard error after the console lines,
// "zarn_top: note: " in front; status and console stay as they are.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "lists_fixture.h"

namespace {

constexpr char kNote[] = "zarn_top: note: ";

// The notes a run wrote, each line without the prefix; the console lines
// before them must be the progress lines alone.
std::vector<std::string> NotesAfter(const std::string& err, const std::string& console) {
  std::vector<std::string> notes;
  std::string rest = AfterBanner(err);
  EXPECT_EQ(rest.substr(0, console.size()), console);
  rest.erase(0, console.size());
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string line = rest.substr(0, end);
    EXPECT_EQ(line.rfind(kNote, 0), 0u) << line;
    notes.push_back(line.substr(std::string(kNote).size()));
    rest.erase(0, end == std::string::npos ? rest.size() : end + 1);
  }
  return notes;
}

TEST(ListsNotes, MissingTemplatesAreNamed) {
  const struct {
    const char* removed;  // the template the case takes away
    std::vector<std::string> notes;
  } cases[] = {
      {"CALL_MID.ANS", {"TOPCALL.ANS removed: its middle template TPL\\CALL_MID.ANS is missing"}},
      {"CALL_HDR.ASC", {"TOPCALL.ASC built without its header: TPL\\CALL_HDR.ASC is missing"}},
      {"CALL_FTR.ANS", {"TOPCALL.ANS built without its footer: TPL\\CALL_FTR.ANS is missing"}},
      {nullptr, {}},
  };
  for (const auto& c : cases) {
    ListsInstallation inst;
    inst.WriteOneCaller();
    inst.dir.Write("TOPCALL.ANS", "from an earlier run");
    if (c.removed) std::remove(inst.dir.File("TPL/" + std::string(c.removed)).c_str());
    // Twice on one command line: each note still comes once.
    ProgramResult r = inst.Run({"-TOPCALL", "-TOPCALL"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(NotesAfter(r.err, std::string(kCallersLine) + kCallersLine), c.notes)
        << (c.removed ? c.removed : "all there");
  }
}

TEST(ListsNotes, ExclusionLinesThatMatchNobodyAreNamed) {
  // Matched lines, whether by name or by handle, in any case or encoding,
  // are not named, nor are blank lines and lines of blanks; a line twice
  // is named twice when its name matched nobody.  A flagged account is
  // never looked up, so its line matches nobody.  Control bytes in a line
  // are shown escaped; a Latin-1 line ("bj\xF6rn") matches byte for byte
  // only.
  ListsInstallation inst;
  inst.WriteUsers({
      {.name = "Marta Zarnecki", .calls = 9},
      {.name = "Daniel Okafor", .calls = 8, .alt_name = "Dano"},
      {.name = "Bj\x94rn", .calls = 7},
      {.name = "Sysop", .calls = 6, .flags = 4},
      // A handle: the blank lines' empty text excludes every user without.
      {.name = "Kept", .calls = 1, .alt_name = "K"},
  });
  inst.dir.Write("EXCLUDE.DAT",
                 "MARTA zarnecki\r\n"      // 1
                 "bjorn anderson\r\n"      // 2
                 "\r\n"                    // 3
                 "    \r\n"                // 4
                 "dano\r\n"                // 5
                 "bjorn anderson\r\n"      // 6
                 "sysop\r\n"               // 7
                 "bj\xf6rn\r\n"            // 8
                 "bj\xc3\xb6rn\r\n"        // 9
                 "evil\x1b[2J\r\n"         // 10
                 "marta zarnecki");        // 11, no line end
  inst.WriteTemplates("CALL", "", "|U1\r\n", "");
  ProgramResult r = inst.Run({"-TOPCALL"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(NotesAfter(r.err, kCallersLine),
            (std::vector<std::string>{
                "EXCLUDE.DAT line 2 \"bjorn anderson\" matches no user",
                "EXCLUDE.DAT line 6 \"bjorn anderson\" matches no user",
                "EXCLUDE.DAT line 7 \"sysop\" matches no user",
                "EXCLUDE.DAT line 8 \"bj\xf6rn\" matches no user",
                "EXCLUDE.DAT line 10 \"evil\\x1b[2J\" matches no user",
            }));
  EXPECT_EQ(inst.dir.Read("TOPCALL.ASC"), "Kept" + std::string(26, ' ') + "\r\n");
}

TEST(ListsNotes, NoNotesWhenTheRunStopsEarly) {
  // A cut last record of USERS.DAT is fatal after the scan met every
  // whole one: nothing is noted, though a line and a template would be.
  ListsInstallation inst;
  inst.WriteOneCaller();
  std::remove(inst.dir.File("TPL/CALL_HDR.ASC").c_str());
  inst.dir.Write("EXCLUDE.DAT", "nobody at all\r\n");
  inst.dir.Write("DATA/USERS.DAT", UserBytes({.name = "A", .calls = 1}) + "cut");
  ProgramResult r = inst.Run({"-TOPCALL"});
  EXPECT_EQ(r.status, 100);
  EXPECT_EQ(r.err.find(kNote), std::string::npos) << r.err;
}

}  // namespace
