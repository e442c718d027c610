// The bundled sample BBS: a copy of examples/sample-bbs runs as the demo
// does and gives the eight bulletins.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSample = fs::path(ZARN_SOURCE_DIR) / "examples" / "sample-bbs";

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ListsSample, DemoBuildsEightBulletins) {
  TempDir dir;
  fs::copy(kSample, dir.path(), fs::copy_options::recursive);
  ProgramResult r = RunZarnTop(dir.path(), {"-ALL"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  for (const char* base : {"TOPCALL", "TOPPOST", "TOPUL", "TOPDL"}) {
    for (const char* ext : {".ASC", ".ANS"}) {
      const std::string name = std::string(base) + ext;
      const std::string bulletin = dir.Read(name);
      ASSERT_FALSE(bulletin.empty()) << name;
      // Ten ranked users, no placeholders; the flagged and the excluded
      // accounts (by real name, by handle, in other case) never appear.
      EXPECT_EQ(bulletin.find("<Not Available>"), std::string::npos) << name;
      for (const char* hidden :
           {"Guest", "New User", "Marta Zarnecki", "Daniel Okafor", "Test Account",
            "Kurt Deleted"})
        EXPECT_EQ(bulletin.find(hidden), std::string::npos) << name << ": " << hidden;
      EXPECT_NE(bulletin.find("10.  "), std::string::npos) << name;
    }
  }
}

// The foreground colour a line of a bulletin leaves in force: the last
// pipe code |00 to |15 in it, -1 when it has none.
int LastForeground(const std::string& line) {
  int colour = -1;
  for (std::size_t at = line.find('|'); at != std::string::npos && at + 2 < line.size();
       at = line.find('|', at + 1)) {
    if (std::isdigit(static_cast<unsigned char>(line[at + 1])) &&
        std::isdigit(static_cast<unsigned char>(line[at + 2]))) {
      int code = (line[at + 1] - '0') * 10 + (line[at + 2] - '0');
      if (code < 16) colour = code;
    }
  }
  return colour;
}

TEST(ListsSample, TextColourComesBackAfterEachBar) {
  // Every bar ends in its low colour (|08 by default); the rest of its row
  // and the footer must show in the text colour again.
  TempDir dir;
  fs::copy(kSample, dir.path(), fs::copy_options::recursive);
  ProgramResult r = RunZarnTop(dir.path(), {"-ALL"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  for (const char* name : {"TOPCALL.ASC", "TOPPOST.ASC", "TOPUL.ASC", "TOPDL.ASC", "TOPCALL.ANS",
                           "TOPDL.ANS"}) {
    const std::string bulletin = dir.Read(name);
    int bars = 0;
    std::size_t start = 0;
    for (std::size_t end = bulletin.find('\n'); end != std::string::npos;
         start = end + 1, end = bulletin.find('\n', start)) {
      const std::string line = bulletin.substr(start, end - start);
      if (line.find("|09|17") == std::string::npos) continue;  // no bar
      ++bars;
      EXPECT_NE(LastForeground(line), 8) << name << ": " << line;
    }
    EXPECT_EQ(bars, 10) << name;
  }
}

TEST(ListsSample, CommittedFilesMatchTheirGenerator) {
  const fs::path generator = fs::path(ZARN_TOP_BINARY).parent_path() / "make_sample_bbs";
  if (!fs::exists(generator)) GTEST_SKIP() << "make_sample_bbs is not built";
  TempDir dir;
  ASSERT_EQ(Shell("'" + generator.string() + "' '" + dir.path() + "'"), 0);
  std::size_t files = 0;
  for (const auto& e : fs::recursive_directory_iterator(dir.path())) {
    if (!e.is_regular_file()) continue;
    ++files;
    const fs::path rel = fs::relative(e.path(), dir.path());
    EXPECT_EQ(ReadAll(e.path()), ReadAll(kSample / rel)) << rel << " is stale: regenerate it";
  }
  EXPECT_EQ(files, 28u);
}

TEST(ListsSample, PreviewRendersPipeCodesAndGlyphs) {
  const fs::path preview = fs::path(ZARN_TOP_BINARY).parent_path() / "zarn_preview";
  if (!fs::exists(preview)) GTEST_SKIP() << "zarn_preview is not built";
  TempDir dir;
  // Colours, a CP437 line, a code that is no colour, an escape sequence
  // that is not drawn (skipped, never passed to the terminal), then the
  // end-of-file mark.
  dir.Write("B.ANS", "|14A|17B\r\nC\xb3|99\x1b[?1049h\x1b[1;31mD\x1a" "hidden");
  const std::string command = "'" + preview.string() + "' '" + dir.File("B.ANS") + "'";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[256];
  while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  EXPECT_EQ(pclose(pipe), 0);
  EXPECT_EQ(out,
            "\x1b[0;93;40mA\x1b[0;93;44mB\x1b[0m\n"  // |14 yellow, |17 blue background
            "\x1b[0;93;44mC\u2502|99"                 // a line end keeps the colours
            "\x1b[0;91;44mD\x1b[0m\n");
}

}  // namespace
