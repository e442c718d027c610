/*
 * Runs BuildFile on real files in a temporary current directory and compares the bulletin byte for
 * byte. The fixture supplies the configuration and a table with one ranked user; a test writes its
 * templates, calls Build, then reads the output. Some tests also list the directory, to show that
 * no temporary file stays behind.
 */
#include "toplists/bulletin_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace {

// The run's current directory with templates in TPL\ and one ranked user.
struct BulletinDir {
  // Must stand before in, which takes its path; destruction runs the other way round, so in goes
  // first.
  TempDir dir;
  ScopedChdir in{dir.path()};
  ConfigRec config{};
  TopTable table{};

  BulletinDir() {
    // The template folder is there even when no template is.
    dir.Write("TPL/.keep", "");
    config.TemplatePath.Assign("TPL\\");
    config.BarHiChar = '#';
    config.BarLoChar = '.';
    config.BarHiFore = 9;
    config.BarHiBack = 1;
    config.BarLoFore = 8;
    config.BarLoBack = 0;
    // With 3 of 4 the share is 75 percent, and 75 percent of 10 cells is 7.5: the expected bar has
    // 7 high and 3 low characters, the half dropped.
    config.BarLength = 10;
    ResetTable(table);
    table.places[0].name.Assign("Alice");
    table.places[0].count = 3;
    table.Total = 4;
  }
  void Template(std::string_view name, std::string_view bytes) {
    dir.Write("TPL/" + std::string(name), bytes);
  }
  void Build(std::string_view base = "TOPCALL", std::string_view ext = ".ASC") {
    BuildFile(base, "CALL", ext, config, table);
  }
  // Names in the run directory, so that a stray temporary file shows.
  std::string Listing() {
    // Directory order is unspecified, so the result is compared only where at most one name is
    // expected.
    std::string names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
      if (e.path().filename() != "TPL") names += e.path().filename().string() + " ";
    return names;
  }
};

// The name code pads to 30 columns: 5 letters and 25 blanks.
const std::string kAlice = "Alice" + std::string(25, ' ');

TEST(BuildFile, HeaderExpandedMiddleFooterByteForByte) {
  BulletinDir b;
  b.Template("CALL_HDR.ASC", "|U1 Top\r\nlone\nLF\r\n");     // header codes stay
  // The last two codes are not list codes and must come out unchanged, bar included.
  b.Template("CALL_MID.ASC", "> |U1|N1|P1 |G1\r\n|07|u1\n");
  // Byte 26 ends a template's content, so the rest is not copied. The literal is split because the
  // "a" after it would otherwise be read as another hex digit.
  b.Template("CALL_FTR.ASC", "end |P1\r\n\x1a" "after the mark |U1");
  b.Build();
  EXPECT_EQ(b.dir.Read("TOPCALL.ASC"),
            "|U1 Top\r\nlone\nLF\r\n"
            "> " + kAlice + "3      75 |09|17#######|08|16...|16\r\n|07|u1\n"
            "end |P1\r\n");
  EXPECT_EQ(b.Listing(), "TOPCALL.ASC ");
}

TEST(BuildFile, PiecesPresentOrAbsent) {
  struct Case {
    const char* what;
    const char* hdr;   // nullptr: the template is absent
    const char* mid;
    const char* ftr;
    bool remains;
    std::string content;
  };
  // An empty middle, or one that begins with byte 26, still counts as present and keeps the
  // bulletin; only an absent one removes it.
  const Case cases[] = {
      {"only the middle", nullptr, "|N1", nullptr, true, "3     "},
      {"empty middle", "H", "", "F", true, "HF"},
      {"middle begins with 26", "H", "\x1a|U1", "F", true, "HF"},
      {"middle absent", "H", nullptr, "F", false, ""},
      {"no template", nullptr, nullptr, nullptr, false, ""},
  };
  for (const Case& c : cases) {
    BulletinDir b;
    b.dir.Write("TOPCALL.ASC", "from an earlier run");
    if (c.hdr) b.Template("CALL_HDR.ASC", c.hdr);
    if (c.mid) b.Template("CALL_MID.ASC", c.mid);
    if (c.ftr) b.Template("CALL_FTR.ASC", c.ftr);
    b.Build();
    EXPECT_EQ(b.dir.Exists("TOPCALL.ASC"), c.remains) << c.what;
    EXPECT_EQ(b.dir.Read("TOPCALL.ASC"), c.content) << c.what;
    EXPECT_EQ(b.Listing(), c.remains ? "TOPCALL.ASC " : "") << c.what;
  }
}

TEST(BuildFile, ExtensionChoosesTemplatesAndOutput) {
  BulletinDir b;
  b.Template("CALL_MID.ASC", "asc");
  b.Template("CALL_MID.ANS", "ans |N1");
  b.Build("TOPCALL", ".ANS");
  b.Build("TOPCALL", ".ASC");
  EXPECT_EQ(b.dir.Read("TOPCALL.ANS"), "ans 3     ");
  EXPECT_EQ(b.dir.Read("TOPCALL.ASC"), "asc");
}

TEST(BuildFile, TemplatePathIsAPlainPrefix) {
  // Without a closing backslash the key joins the directory's own name.
  BulletinDir b;
  b.Template("CALL_MID.ASC", "middle");
  b.config.TemplatePath.Assign("TPL");
  // The name looked for is now TPLCALL_MID.ASC, so the template inside TPL goes unseen and this
  // old bulletin is deleted.
  b.dir.Write("TOPCALL.ASC", "old");
  b.Build();
  EXPECT_FALSE(b.dir.Exists("TOPCALL.ASC"));
  b.dir.Write("TPLCALL_MID.ASC", "joined");
  b.Build();
  EXPECT_EQ(b.dir.Read("TOPCALL.ASC"), "joined");
}

TEST(BuildFile, LongTemplatesCrossTheBuffers) {
  // A code split over the 1024-byte template buffer, and an output far
  // longer than the 128-byte output buffer.
  BulletinDir b;
  // The bar becomes byte 1024, the last of the first template buffer, and its "U1" opens the next.
  // The output is 1023 + 30 + 200 * 33 = 7653 bytes, so the 128-byte buffer is flushed many times.
  std::string mid(1023, 'm');
  mid += "|U1";
  for (int i = 0; i < 200; ++i) mid += "|N1|G1\r\n";
  std::string expected(1023, 'm');
  expected += kAlice;
  for (int i = 0; i < 200; ++i) expected += "3     |09|17#######|08|16...|16\r\n";
  b.Template("CALL_MID.ASC", mid);
  b.Build();
  EXPECT_EQ(b.dir.Read("TOPCALL.ASC"), expected);
}

TEST(BuildFile, OutputBaseWithDirectory) {
  BulletinDir b;
  b.Template("CALL_MID.ASC", "x");
  std::filesystem::create_directory(b.dir.File("BULL"));
  b.Build("BULL\\TOPCALL");
  EXPECT_EQ(b.dir.Read("BULL/TOPCALL.ASC"), "x");
}

}  // namespace
