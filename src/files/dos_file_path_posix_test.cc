/*
 * Checks how a DOS name is composed and then mapped to a host path on a case-sensitive file
 * system. The mapping tests create files in a temporary folder and compare the text HostPath
 * returns. Others go on to open or write through the DOS name, so the lookup is also tested where
 * files are really used. The expected strings depend on exactly which spellings exist on disk, so
 * an extra file in a test can change its result.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <initializer_list>
#include <string>

#include <gtest/gtest.h>

#include "files/dos_file.h"
#include "support/in_temp_dir_test.h"
#include "support/temp_dir.h"

namespace {

TEST(ComposeName, JoinsWithNothingBetweenAndKeeps79Characters) {
  // The cut falls on the joined text: 71 + 9 characters make 80, so the final T is lost, and a
  // folder of 79 leaves no room for the name.
  struct Case {
    std::string dir, name, expected;
  } cases[] = {
      {"", "ZARN_TOP.CFG", "ZARN_TOP.CFG"},
      {"C:\\QUORVA\\", "QUORVA.DAT", "C:\\QUORVA\\QUORVA.DAT"},
      {"C:\\QUORVA", "QUORVA.DAT", "C:\\QUORVAQUORVA.DAT"},
      {std::string(71, 'D'), "USERS.DAT", std::string(71, 'D') + "USERS.DA"},
      {std::string(79, 'D'), "USERS.DAT", std::string(79, 'D')},
  };
  for (const Case& c : cases) EXPECT_EQ(ComposeName(c.dir, c.name), c.expected) << c.dir;
}

// Paths are mapped relative to a fixture folder that is the working directory.
class HostPathTest : public InTempDirTest {};

// A DOS path and the host path it maps to.
struct PathCase {
  const char* dos;
  const char* host;
};

void ExpectHostPaths(std::initializer_list<PathCase> cases) {
  for (const PathCase& c : cases) EXPECT_EQ(HostPath(c.dos), c.host) << c.dos;
}

TEST_F(HostPathTest, SeparatorsAndDriveWhenNothingExists) {
  ExpectHostPaths({
      {"C:\\QUORVA\\DATA\\", "C:/QUORVA/DATA/"},
      {"C:\\QUORVA\\DATA\\USERS.DAT", "C:/QUORVA/DATA/USERS.DAT"},
      {"C:USERS.DAT", "C:/USERS.DAT"},
      {"C:", "C:"},
      {"DATA\\USERS.DAT", "DATA/USERS.DAT"},
      {"USERS.DAT", "USERS.DAT"},
      {"/srv/zarn_none/", "/srv/zarn_none/"},
      {"/srv/zarn_none\\X.DAT", "/srv/zarn_none/X.DAT"},
      {"", ""},
  });
}

// The walk follows a link only if root or the running user owns it; this one qualifies because the
// test creates it itself.
TEST_F(HostPathTest, DriveIsALinkInTheWorkingDirectory) {
  TempDir bbs;
  bbs.Write("QUORVA/DATA/USERS.DAT", "u");
  ASSERT_EQ(::symlink(bbs.path().c_str(), "C:"), 0);
  DosFile f;
  ASSERT_EQ(OpenTextFile("C:\\QUORVA\\DATA\\USERS.DAT", f), 0);
  EXPECT_EQ(CloseFile(f), 0);
}

TEST_F(HostPathTest, CaseBlindLookupOfEveryComponent) {
  dir_.Write("c:/Quorva/data/users.dat", "u");
  // A longer name with the same beginning must not match, since whole names are compared.
  dir_.Write("c:/Quorva/data/UsErS.DaT.bak", "b");
  ExpectHostPaths({
      {"C:\\QUORVA\\DATA\\USERS.DAT", "c:/Quorva/data/users.dat"},
      {"c:\\quorva\\Data\\Users.Dat", "c:/Quorva/data/users.dat"},
      {"C:\\QUORVA\\DATA\\", "c:/Quorva/data/"},
      // A missing file keeps the case it was written in; the folders found
      // on the way keep theirs.
      {"C:\\QUORVA\\DATA\\NEW.ASC", "c:/Quorva/data/NEW.ASC"},
      {"C:\\QUORVA\\NONE\\USERS.DAT", "c:/Quorva/NONE/USERS.DAT"},
      {"C:\\QUORVA\\.\\DATA\\..\\DATA\\USERS.DAT", "c:/Quorva/./data/../data/users.dat"},
  });
}

TEST_F(HostPathTest, AbsolutePathIsLookedUpCaseBlind) {
  dir_.Write("Bbs/Top/call_hdr.asc", "h");
  // The leading "/" gives an empty first piece, which is copied without a lookup and keeps the
  // result absolute.
  std::string dos = dir_.path() + "\\BBS\\TOP\\CALL_HDR.ASC";
  EXPECT_EQ(HostPath(dos), dir_.path() + "/Bbs/Top/call_hdr.asc");
}

// With no exact match the byte-wise smallest entry wins, and "U" (0x55) sorts before "u" (0x75).
TEST_F(HostPathTest, ExactSpellingWinsOverOtherCases) {
  dir_.Write("users.dat", "lower");
  dir_.Write("USERS.DAT", "upper");
  EXPECT_EQ(HostPath("USERS.DAT"), "USERS.DAT");
  EXPECT_EQ(HostPath("users.dat"), "users.dat");
  // Neither spelling as written: the same one is chosen every time.
  EXPECT_EQ(HostPath("Users.Dat"), "USERS.DAT");
}

// Only the ASCII t is folded here; the second name differs in its accented bytes, finds no match
// and comes back as written.
TEST_F(HostPathTest, LettersBeyondAsciiAreNotFolded) {
  dir_.Write("\xC3\xA9T\xC3\xA9.DAT", "x");
  EXPECT_EQ(HostPath("\xC3\xA9t\xC3\xA9.dat"), "\xC3\xA9T\xC3\xA9.DAT");
  EXPECT_EQ(HostPath("\xC3\x89T\xC3\x89.DAT"), "\xC3\x89T\xC3\x89.DAT");
}

TEST_F(HostPathTest, CreatedFileReusesACaseBlindMatch) {
  dir_.Write("out/topcall.asc", "old");
  OutputFile out;
  ASSERT_EQ(CreateOutput("OUT\\TOPCALL.ASC", out), 0);
  ASSERT_EQ(WriteOutput(out, "new", 3), 0);
  ASSERT_EQ(CommitOutput(out), 0);
  EXPECT_EQ(dir_.Read("out/topcall.asc"), "new");
  EXPECT_FALSE(dir_.Exists("out/TOPCALL.ASC"));
  // The folder must be matched too, not created again in capitals.
  EXPECT_FALSE(dir_.Exists("OUT"));
}

TEST_F(HostPathTest, NameIsCutIn79CharacterDosFormBeforeMapping) {
  // 70 characters of folder, then a name that the cut ends in the middle of.
  std::string folder(69, 'd');
  ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
  std::string composed = ComposeName(std::string(69, 'D') + "\\", "TOPCALL.ASC");
  // 69 + 1 + 11 characters make 81, so the cut drops "SC" and leaves TOPCALL.A.
  ASSERT_EQ(composed.size(), 79u);
  OutputFile out;
  ASSERT_EQ(CreateOutput(composed, out), 0);
  ASSERT_EQ(CommitOutput(out), 0);
  EXPECT_TRUE(dir_.Exists(folder + "/TOPCALL.A"));
  EXPECT_EQ(HostPath(composed), folder + "/TOPCALL.A");
}

}  // namespace
