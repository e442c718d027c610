// Odd and damaged contents of the files the program reads: templates and
// EXCLUDE.DAT of no bytes, of a lone end-of-file mark, of 10 MB, with NUL
// and 255 bytes; QUORVA.DAT with a DataPath length byte of 255; user and
// configuration records whose length bytes go past their fields.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "faults_fixture.h"

namespace {

const std::string kTenMegabytes(10 * 1024 * 1024, 'x');

TEST(FaultsContent, TemplatesOfOddContent) {
  // Header and footer are copied as they are, the middle template's codes
  // are expanded; a byte 26 ends each one, NUL and 255 are plain bytes.
  struct Case {
    const char* what;
    std::string hdr, mid, ftr, bulletin;
  };
  const std::string a = Pad30("Alice");
  const std::string big_mid = kTenMegabytes + "|U1";
  const Case cases[] = {
      {"empty middle", "h", "", "f", "hf"},
      {"all three empty", "", "", "", ""},
      {"middle a lone 26", "h", "\x1a", "f", "hf"},
      {"header and footer a lone 26", "\x1a", "|U1", "\x1a", a},
      {"NUL and 255 bytes", std::string("\0\xff", 2), std::string("\0|U1\xff\0", 6),
       std::string("\xff\0", 2), std::string("\0\xff\0", 3) + a + std::string("\xff\0\xff\0", 4)},
      {"26 after NUL and 255", std::string("\0\x1a\xff", 3), std::string("\xff|U1\x1a|U2", 8), "f",
       std::string("\0\xff", 2) + a + "f"},
      {"10 MB middle", "h", big_mid, "f", "h" + kTenMegabytes + a + "f"},
      {"10 MB header with a code in it", kTenMegabytes + "|U1", "|U1", "", kTenMegabytes + "|U1" + a},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ListsInstallation inst;
    inst.WriteUsers({{.name = "Alice", .calls = 4}});
    inst.WriteTemplates("CALL", c.hdr, c.mid, c.ftr);
    ProgramResult r = RunKeepingBbsFiles(inst, {"-TOPCALL"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "");
    for (const char* out : {"TOPCALL.ASC", "TOPCALL.ANS"}) {
      std::string got = inst.dir.Read(out);
      EXPECT_EQ(got.size(), c.bulletin.size()) << out;
      EXPECT_TRUE(got == c.bulletin) << out << " differs";
    }
  }
}

TEST(FaultsContent, ExclusionFilesOfOddContent) {
  struct Case {
    const char* what;
    std::string exclude;
    std::string user;   // the one user's name
    bool excluded;
  };
  std::string many_lines;
  while (many_lines.size() < kTenMegabytes.size()) many_lines += "someone else\r\n";
  const Case cases[] = {
      {"empty", "", "Alice", false},
      {"a lone 26", "\x1a", "Alice", false},
      {"26 before the name", "\x1a" "alice\r\n", "Alice", false},
      {"10 MB of other names, then the name", many_lines + "alice", "Alice", true},
      {"10 MB on one line: its first 30 characters", kTenMegabytes, std::string(30, 'x'), true},
      {"10 MB of other names only", many_lines, "Alice", false},
      {"NUL and 255 in the name", std::string("\0\xff" "bob\r\n", 7), std::string("\0\xff" "Bob", 5), true},
      {"NUL and 255 that differ", std::string("\xff\0" "bob\r\n", 7), std::string("\0\xff" "Bob", 5), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ListsInstallation inst;
    inst.WriteUsers({{.name = c.user, .calls = 4}});
    inst.dir.Write("EXCLUDE.DAT", c.exclude);
    inst.WriteTemplates("CALL", "", "|N1", "");
    ProgramResult r = RunKeepingBbsFiles(inst, {"-TOPCALL"}, "", {"EXCLUDE.DAT"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(inst.dir.Read("TOPCALL.ASC"), c.excluded ? "0     " : "4     ");
  }
}

// A QUORVA.DAT whose DataPath has the given 255 bytes.
std::string SystemRecWith255(const std::string& chars) {
  std::string rec = SystemRecBytes("");
  rec[82] = static_cast<char>(255);
  rec.replace(83, 255, chars.substr(0, 255));
  return rec;
}

TEST(FaultsContent, DataPathOfTheLongestLength) {
  // Length byte 255: the path is the 255 bytes after it, and the USERS.DAT
  // name made from it is cut to 79 characters, so "USERS.DAT" never
  // follows; the file opened is the one the first 79 characters name.
  {
    ListsInstallation inst;
    const std::string name79 = "DATA\\" + std::string(74, 'U');
    inst.dir.Write("SYS/QUORVA.DAT", SystemRecWith255(name79 + std::string(176, 'Z')));
    inst.dir.Write("DATA/" + std::string(74, 'U'), UsersBytes({{.name = "Long", .calls = 2}}));
    inst.WriteTemplates("CALL", "", "|U1", "");
    ProgramResult r = RunKeepingBbsFiles(inst, {"-TOPCALL"}, "", {"DATA/" + std::string(74, 'U')});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(inst.dir.Read("TOPCALL.ASC"), Pad30("Long"));
  }
  {
    ListsInstallation inst;
    inst.dir.Write("SYS/QUORVA.DAT", SystemRecWith255(std::string(255, '\xff')));
    inst.WriteTemplates("CALL", "", "|U1", "");
    ProgramResult r = RunKeepingBbsFiles(inst, {"-TOPCALL"});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(IsRunErrorLine(r.out, 2)) << r.out;
    EXPECT_FALSE(inst.dir.Exists("TOPCALL.ASC"));
  }
}

TEST(FaultsContent, UserNameLengthBytePastItsField) {
  // A name length of 255 reaches over the alternative name and the counts:
  // the list shows the first 30 of those bytes, made safe for a bulletin,
  // and no exclusion text (at most 30 characters) can match it.
  ListsInstallation inst;
  std::string rec = UserBytes({.name = "Long", .calls = 7, .alt_name = "alt"});
  rec[1] = static_cast<char>(255);
  std::string second = UserBytes({.name = "Other", .calls = 1});
  second[32] = static_cast<char>(255);  // alternative name length too
  inst.dir.Write("DATA/USERS.DAT", rec + second);
  inst.dir.Write("EXCLUDE.DAT", "LONG\r\n" "Long" + std::string(26, '\xa5') + "\r\n");
  inst.WriteTemplates("CALL", "", "|U1|N1|U2|N2", "");
  ProgramResult r = RunKeepingBbsFiles(inst, {"-TOPCALL"}, "", {"EXCLUDE.DAT"});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(inst.dir.Read("TOPCALL.ASC"),
            "Long" + std::string(26, '\xa5') + "7     " + Pad30("Other") + "1     ");
}

TEST(FaultsContent, ConfigLengthBytesPastTheirFields) {
  // Length bytes of 255 in ZARN_TOP.CFG count as the field's 50
  // characters.  The output base "TOPCALL" followed by the field's zero
  // bytes ends at its first NUL, as a DOS file name does: both bulletins go
  // to TOPCALL, the .ANS one last; nothing else is left in the folder.
  ListsInstallation inst;
  std::string cfg = ConfigBytes(inst.config);
  for (std::size_t i = 50; i < 102; ++i) cfg[i] = '\0';  // template path "" + zeros
  cfg[102] = static_cast<char>(255);
  for (std::size_t i = 102 + 1 + 7; i < 153; ++i) cfg[i] = '\0';
  inst.dir.Write("ZARN_TOP.CFG", cfg);
  inst.dir.Write("CALL_MID.ASC", "asc |U1");
  inst.dir.Write("CALL_MID.ANS", "ans |U1");
  inst.WriteUsers({{.name = "Alice", .calls = 4}});
  ProgramResult r = RunKeepingBbsFiles(inst, {"-TOPCALL"}, "", {"ZARN_TOP.CFG"});
  // The template path of length 0 is the current directory.
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(inst.dir.Read("TOPCALL"), "ans " + Pad30("Alice"));
  EXPECT_EQ(Listing(inst.dir.path()), "CALL_MID.ANS CALL_MID.ASC DATA SYS TOPCALL ZARN_TOP.CFG ");
}

}  // namespace
