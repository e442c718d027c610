// zarn_preview's command line: the terminal preview, several bulletins in
// one call into a web folder, outputs replaced whole, and the messages and
// exit statuses of a missing input and an output that cannot be written.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "preview_fixture.h"

namespace {

const char kBulletin[] = "|14|17 TOP 10 \xdb\xb2\xb1\xb0|16\r\n|07 1. Someone\r\n";

TEST(PreviewCommand, TerminalPreviewAndPlainAnsi) {
  TempDir dir;
  dir.Write("TOPCALL.ANS", kBulletin);
  ProgramResult p = RunPreview(dir, {"TOPCALL.ANS"});
  EXPECT_EQ(p.status, 0) << p.err;
  EXPECT_NE(p.out.find("\x1b[0;93;44m TOP 10 \u2588\u2593\u2592\u2591"), std::string::npos) << p.out;
  EXPECT_EQ(p.out.find('|'), std::string::npos);
  p = RunPreview(dir, {"--ansi", "TOPCALL.ANS"});
  EXPECT_EQ(p.status, 0) << p.err;
  EXPECT_NE(p.out.find("\x1b[0;1;33;44m TOP 10 \xdb\xb2\xb1\xb0"), std::string::npos) << p.out;
  p = RunPreview(dir, {"--help"});
  EXPECT_EQ(p.status, 0);
  EXPECT_NE(p.out.find("usage: zarn_preview"), std::string::npos);
}

TEST(PreviewCommand, SeveralBulletinsIntoAWebFolder) {
  TempDir dir;
  dir.Write("TOPCALL.ANS", kBulletin);
  dir.Write("TOPDL.ANS", "\x1b[1;31mDL\r\n");
  dir.Write("web/TOPCALL.html", "old page");
  for (const char* format : {"--html", "--png"}) {
    ProgramResult p = RunPreview(dir, {format, "-o", "web", "TOPCALL.ANS", "TOPDL.ANS"});
    EXPECT_EQ(p.status, 0) << p.err;
  }
  EXPECT_NE(dir.Read("web/TOPCALL.html").find("<title>TOPCALL.ANS</title>"), std::string::npos);
  EXPECT_NE(dir.Read("web/TOPDL.html").find("<title>TOPDL.ANS</title>"), std::string::npos);
  EXPECT_EQ(dir.Read("web/TOPDL.png").substr(0, 8), "\x89PNG\r\n\x1a\n");
  EXPECT_EQ(DirectoryEntries(dir.File("web")),
            (std::vector<std::string>{"TOPCALL.html", "TOPCALL.png", "TOPDL.html", "TOPDL.png"}));
  // One output file by name; a fragment; 9-pixel cells.
  ProgramResult p = RunPreview(dir, {"--html", "--fragment", "-o", "part.html", "TOPDL.ANS"});
  EXPECT_EQ(p.status, 0) << p.err;
  EXPECT_EQ(dir.Read("part.html").rfind("<style>", 0), 0u);
  p = RunPreview(dir, {"--png", "--9px", "--ice", "TOPDL.ANS"});
  EXPECT_EQ(p.status, 0) << p.err;
  EXPECT_EQ(p.out.substr(16, 4), std::string("\0\0\x02\xd0", 4)) << "720 pixels wide";
}

TEST(PreviewCommand, FailuresAreNamedAndLeaveOutputsAsTheyWere) {
  TempDir dir;
  dir.Write("TOPCALL.ANS", kBulletin);
  dir.Write("web/TOPCALL.html", "old page");
  // A missing input: named, the other files still done, status 1.
  ProgramResult p = RunPreview(dir, {"--html", "-o", "web", "MISSING.ANS", "TOPCALL.ANS"});
  EXPECT_EQ(p.status, 1);
  EXPECT_NE(p.err.find("zarn_preview: cannot open MISSING.ANS (" + dir.File("MISSING.ANS") +
                       "): file not found (error 2)\n"),
            std::string::npos)
      << p.err;
  EXPECT_EQ(dir.Read("web/TOPCALL.html").rfind("<!DOCTYPE html>", 0), 0u);
  // An output over an input is refused.
  p = RunPreview(dir, {"--ansi", "-o", "TOPCALL.ANS", "TOPCALL.ANS"});
  EXPECT_EQ(p.status, 1);
  EXPECT_EQ(dir.Read("TOPCALL.ANS"), kBulletin);
  // An output that may not be written (read only; for root, immutable)
  // stays as it was, and no temporary file is left beside it.
  dir.Write("web/TOPDL.html", "kept");
  ASSERT_EQ(chmod(dir.File("web/TOPDL.html").c_str(), 0444), 0);
  bool protected_file = !RunningAsRoot() || MakeImmutable(dir.File("web/TOPDL.html"));
  if (protected_file) {
    p = RunPreview(dir, {"--html", "-o", "web/TOPDL.html", "TOPCALL.ANS"});
    EXPECT_EQ(p.status, 1);
    EXPECT_NE(p.err.find("cannot create web/TOPDL.html (" + dir.File("web/TOPDL.html") +
                         "): access denied (error 5)"),
              std::string::npos)
        << p.err;
    EXPECT_EQ(dir.Read("web/TOPDL.html"), "kept");
    EXPECT_EQ(DirectoryEntries(dir.File("web")), (std::vector<std::string>{"TOPCALL.html", "TOPDL.html"}));
  } else {
    std::printf("skipped the protected output: chattr +i failed (no ext2-like file system here)\n");
  }
  // Usage errors: status 2 and the usage text.
  for (std::vector<std::string> args : {std::vector<std::string>{},
                                        {"--html", "--png", "TOPCALL.ANS"},
                                        {"--bogus", "TOPCALL.ANS"},
                                        {"--html", "TOPCALL.ANS", "TOPCALL.ANS"},
                                        {"-o", "web", "TOPCALL.ANS"}}) {
    p = RunPreview(dir, args);
    EXPECT_EQ(p.status, 2) << p.err;
    EXPECT_NE(p.err.find("usage: zarn_preview"), std::string::npos) << p.err;
  }
}

}  // namespace
