// The Top 10 lists end to end: the built program on a fixture installation
// scans USERS.DAT and writes the bulletins.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lists_fixture.h"

namespace {

std::string Pad(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

const std::string kNa = Pad("<Not Available>", 30);

TEST(ListsScan, CallersFromFlaggedExcludedAndNegativeUsers) {
  ListsInstallation inst;
  inst.WriteUsers({
      {.name = "Alice", .calls = 70},
      {.name = "Bob|12", .calls = 30},            // a pipe code in a name
      {.name = "Carol", .calls = 70},              // later of equal: higher
      {.name = "Sysop", .calls = 1000, .flags = 4 | 1},
      {.name = "Eve", .calls = 500, .alt_name = "Hidden"},
      {.name = "Frank", .calls = 0},
      {.name = "Gina", .calls = -20},              // lowers Total only
  });
  inst.dir.Write("EXCLUDE.DAT", "  hidden \r\nsysop\r\n");
  inst.WriteTemplates("CALL", "Top callers\r\n",
                      "|U1|N1|P1|G1\r\n|U2|N2|P2\r\n|U3|N3|P3\r\n|U4|N4|P4\r\n|U5|N5|P5|G5\r\n",
                      "-- end --\r\n");
  ProgramResult r = inst.Run({"-TOPCALL"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  // The flagged Sysop is never looked up, so that line matched nobody.
  EXPECT_EQ(AfterBanner(r.err), "Creating Top 10 Callers     : TOPCALL.ASC/ANS\n"
                                "zarn_top: note: EXCLUDE.DAT line 2 \"sysop\" matches no user\n");

  // Total 150: Carol and Alice 46.7 %, Bob 20 %.
  const std::string expected =
      "Top callers\r\n" +
      Pad("Carol", 30) + "70     47|09|17\xb2\xb2\xb2\xb2\xb2\xb2\xb2\xb2\xb2|08|16" +
      std::string(11, '\xb0') + "|16\r\n" +
      Pad("Alice", 30) + "70     47\r\n" +
      Pad("Bob\xb3" "12", 30) + "30     20\r\n" +
      Pad("Frank", 30) + "0       0\r\n" +
      kNa + "0       0|09|17|08|16" + std::string(20, '\xb0') + "|16\r\n"
      "-- end --\r\n";
  EXPECT_EQ(inst.dir.Read("TOPCALL.ASC"), expected);
  EXPECT_EQ(inst.dir.Read("TOPCALL.ANS"), expected);
}

TEST(ListsScan, ExclusionFileAsLinuxEditorsWriteIt) {
  // LF line ends, a line appended with echo to a CR LF file, and a name
  // typed in UTF-8 that the BBS stores in code page 437 (\x94 is o-umlaut).
  ListsInstallation inst;
  inst.WriteUsers({
      {.name = "Marta Zarnecki", .calls = 900},
      {.name = "Daniel Okafor", .calls = 800},
      {.name = "Bj\x94rn", .calls = 700},
      {.name = "Appended", .calls = 600},
      {.name = "Kept", .calls = 5},
  });
  inst.dir.Write("EXCLUDE.DAT", "marta zarnecki\ndaniel okafor\r\nbj\xc3\xb6rn\nappended\n");
  inst.WriteTemplates("CALL", "", "|U1|N1\r\n|U2|N2\r\n", "");
  ProgramResult r = inst.Run({"-TOPCALL"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(inst.dir.Read("TOPCALL.ASC"), Pad("Kept", 30) + "5     \r\n" + kNa + "0     \r\n");
}

// Text in UTF-16 of the given byte order, with its byte-order mark.
std::string Utf16(std::u16string_view text, bool little) {
  std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
  for (char16_t unit : text) {
    const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
    out += little ? std::string{low, high} : std::string{high, low};
  }
  return out;
}

TEST(ListsScan, ExclusionFileAsWindowsAndMacEditorsWriteIt) {
  // A UTF-8 byte-order mark is no part of the first name; a file with a
  // UTF-16 one (Notepad's "Unicode") is read as UTF-16; a name typed with
  // a combining mark (o + U+0308) finds the BBS's one character.
  // \x94 is o-umlaut in code page 437.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"UTF-8 with BOM", "\xEF\xBB\xBFmarta zarnecki\r\nbj\xC3\xB6rn\r\n"},
      {"UTF-16 LE", Utf16(u"marta zarnecki\r\nbj\u00F6rn\r\n", true)},
      {"UTF-16 BE", Utf16(u"MARTA ZARNECKI\nbj\u00F6rn", false)},
      {"UTF-8 decomposed", "marta zarnecki\nbjo\xCC\x88rn\n"},
      {"UTF-16 LE decomposed", Utf16(u"marta zarnecki\r\nbjo\u0308rn\r\n", true)},
  };
  for (const auto& c : cases) {
    ListsInstallation inst;
    inst.WriteUsers({
        {.name = "Marta Zarnecki", .calls = 900},
        {.name = "Bj\x94rn", .calls = 700},
        {.name = "Kept", .calls = 5},
    });
    inst.dir.Write("EXCLUDE.DAT", c.bytes);
    inst.WriteTemplates("CALL", "", "|U1\r\n", "");
    ProgramResult r = inst.Run({"-TOPCALL"});
    EXPECT_EQ(r.status, 0) << c.what << r.out << r.err;
    EXPECT_EQ(inst.dir.Read("TOPCALL.ASC"), Pad("Kept", 30) + "\r\n") << c.what;
    EXPECT_EQ(r.err.find("note:"), std::string::npos) << c.what << r.err;
  }
}

TEST(ListsScan, AllFourListsRankTheirOwnField) {
  ListsInstallation inst;
  inst.config.OutUploaders.Assign("UPS");
  inst.config.OutDownloaders.Assign("");  // the files are .ASC and .ANS
  inst.WriteConfig();
  inst.WriteUsers({
      {.name = "X", .calls = 1, .posts = 2, .uploads = 3, .downloads = 4},
      // Downloads FF FF is -1: it lowers Total and never enters the table.
      {.name = "Y", .calls = 4, .posts = 3, .uploads = 2, .downloads = -1},
  });
  for (const char* key : {"CALL", "POST", "UL", "DL"})
    inst.WriteTemplates(key, std::string(key) + ":", "|U1|N1|P1|U2|N2", "");
  ProgramResult r = inst.Run({"-all"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(AfterBanner(r.err),
            "Creating Top 10 Callers     : TOPCALL.ASC/ANS\n"
            "Creating Top 10 Posters     : TOPPOST.ASC/ANS\n"
            "Creating Top 10 Uploaders   : UPS.ASC/ANS\n"
            "Creating Top 10 Downloaders : .ASC/ANS\n");
  auto line = [](const char* key, const char* first, const char* n1,
                 const char* p1, const std::string& second, const char* n2) {
    return std::string(key) + ":" + Pad(first, 30) + Pad(n1, 6) + p1 +
           Pad(second, 30) + Pad(n2, 6);
  };
  EXPECT_EQ(inst.dir.Read("TOPCALL.ASC"), line("CALL", "Y", "4", " 80", "X", "1"));
  EXPECT_EQ(inst.dir.Read("TOPPOST.ANS"), line("POST", "Y", "3", " 60", "X", "2"));
  EXPECT_EQ(inst.dir.Read("UPS.ASC"), line("UL", "X", "3", " 60", "Y", "2"));
  // 4 of a Total of 3: the share is held at 100.
  EXPECT_EQ(inst.dir.Read(".ANS"), line("DL", "X", "4", "100", "<Not Available>", "0"));
}

TEST(ListsScan, NoCountedUserStillWritesBothFiles) {
  for (const char* users : {"", "flagged", "excluded"}) {
    ListsInstallation inst;
    if (std::string(users) == "flagged")
      inst.WriteUsers({{.name = "A", .posts = 9, .flags = 4}});
    if (std::string(users) == "excluded") {
      inst.WriteUsers({{.name = "A", .posts = 9}});
      inst.dir.Write("EXCLUDE.DAT", "a");
    }
    inst.WriteTemplates("POST", "", "|U1|N1|P1|G1|U0", "");
    ProgramResult r = inst.Run({"-TOPPOST"});
    EXPECT_EQ(r.status, 0) << users;
    const std::string expected =
        kNa + "0       0|09|17|08|16" + std::string(20, '\xb0') + "|16" + kNa;
    EXPECT_EQ(inst.dir.Read("TOPPOST.ASC"), expected) << users;
    EXPECT_EQ(inst.dir.Read("TOPPOST.ANS"), expected) << users;
  }
}

TEST(ListsScan, TotalWrapsAroundWithoutHarm) {
  ListsInstallation inst;
  inst.WriteUsers({{.name = "Big", .uploads = 2147483647}, {.name = "Two", .uploads = 2}});
  inst.WriteTemplates("UL", "", "|N1|P1|G1", "");
  ProgramResult r = inst.Run({"-TOPUL"});
  EXPECT_EQ(r.status, 0);
  // Total wrapped to -2147483647: the share is held at 0, the bar empty.
  EXPECT_EQ(inst.dir.Read("TOPUL.ASC"),
            "214748  0|09|17|08|16" + std::string(20, '\xb0') + "|16");
}

TEST(ListsScan, RepeatedListsFollowTheParameters) {
  // -TOPDL -TOPCALL -TOPDL: three lists in the order of the parameters,
  // each from every record (one scan serves them all).
  ListsInstallation inst;
  inst.WriteUsers({{.name = "A", .calls = 5, .downloads = 7},
                   {.name = "B", .calls = 6, .downloads = 1}});
  inst.WriteTemplates("CALL", "", "|U1|U2", "");
  inst.WriteTemplates("DL", "", "|U1|U2", "");
  ProgramResult r = inst.Run({"-TOPDL", "-TOPCALL", "-TOPDL"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(AfterBanner(r.err),
            "Creating Top 10 Downloaders : TOPDL.ASC/ANS\n"
            "Creating Top 10 Callers     : TOPCALL.ASC/ANS\n"
            "Creating Top 10 Downloaders : TOPDL.ASC/ANS\n");
  EXPECT_EQ(inst.dir.Read("TOPCALL.ASC"), Pad("B", 30) + Pad("A", 30));
  EXPECT_EQ(inst.dir.Read("TOPDL.ANS"), Pad("A", 30) + Pad("B", 30));
}

TEST(ListsScan, MissingMiddleTemplateRemovesThatBulletin) {
  ListsInstallation inst;
  inst.WriteUsers({{.name = "A", .calls = 5}});
  inst.WriteTemplate("CALL_HDR.ASC", "h");
  inst.WriteTemplate("CALL_MID.ASC", "|U1");
  inst.WriteTemplate("CALL_HDR.ANS", "h");
  inst.WriteTemplate("CALL_FTR.ANS", "f");
  inst.dir.Write("TOPCALL.ANS", "from an earlier run");
  ProgramResult r = inst.Run({"-TOPCALL"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(AfterBanner(r.err),
            "Creating Top 10 Callers     : TOPCALL.ASC/ANS\n"
            "zarn_top: note: TOPCALL.ASC built without its footer: TPL\\CALL_FTR.ASC is missing\n"
            "zarn_top: note: TOPCALL.ANS removed: its middle template TPL\\CALL_MID.ANS is missing\n");
  EXPECT_EQ(inst.dir.Read("TOPCALL.ASC"), "h" + Pad("A", 30));
  EXPECT_FALSE(inst.dir.Exists("TOPCALL.ANS"));
}

TEST(ListsScan, DamagedNameLengthIsTakenAsStored) {
  // A length byte of 40 in the 30-character name field: the exclusion test
  // compares all 40 bytes (so the 30-character line does not match), the
  // list shows the first 30.
  ListsInstallation inst;
  const std::string name30 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";
  std::string rec = UserBytes({.name = name30, .calls = 9, .alt_name = "alt"});
  rec[1] = 40;
  inst.dir.Write("DATA/USERS.DAT", rec);
  inst.dir.Write("EXCLUDE.DAT", name30 + "\r\n");
  inst.WriteTemplates("CALL", "", "|U1|N1", "");
  ProgramResult r = inst.Run({"-TOPCALL"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(inst.dir.Read("TOPCALL.ASC"), name30 + "9     ");
}

TEST(ListsScan, ComposedNamesAreCutTo79Characters) {
  // DataPath of 71 characters: "USERS.DAT" loses its last letter.
  ListsInstallation inst;
  const std::string dir(70, 'D');
  inst.dir.Write("SYS/QUORVA.DAT", SystemRecBytes(dir + "\\"));
  inst.dir.Write(dir + "/USERS.DA", UsersBytes({{.name = "Cut", .calls = 1}}));
  inst.WriteTemplates("CALL", "", "|U1", "");
  ProgramResult r = inst.Run({"-TOPCALL"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(inst.dir.Read("TOPCALL.ASC"), Pad("Cut", 30));
}

TEST(ListsScan, EmptyDataPathMeansTheCurrentDirectory) {
  ListsInstallation inst;
  inst.dir.Write("SYS/QUORVA.DAT", SystemRecBytes(""));
  inst.dir.Write("USERS.DAT", UsersBytes({{.name = "Here", .posts = 1}}));
  inst.WriteTemplates("POST", "", "|U1", "");
  ProgramResult r = inst.Run({"-TOPPOST"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(inst.dir.Read("TOPPOST.ASC"), Pad("Here", 30));
}

}  // namespace
