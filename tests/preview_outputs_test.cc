// zarn_preview's output names: the input's own name as given, in the -o
// folder and nowhere else, never a name found case-blind, never a file
// that is one of the inputs, and never two inputs into one output.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "preview_fixture.h"

namespace {

const char kBulletin[] = "|14|17 TOP 10 \xdb\xb2\xb1\xb0|16\r\n";

std::vector<std::string> With(std::vector<std::string> names, const std::vector<std::string>& more) {
  names.insert(names.end(), more.begin(), more.end());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(PreviewOutputs, NamesAreTheInputsOwnInsideTheFolder) {
  TempDir dir;
  dir.Write("TOPCALL.ANS", kBulletin);
  dir.Write("TOPCALL.ASC", kBulletin);
  dir.Write("web/TopCall.html", "mine");
  dir.Write("deep/odd/x\\..\\..\\..\\EVIL.ANS", kBulletin);
  ::mkdir(dir.File("deep/web2").c_str(), 0755);
  const std::vector<std::string> before = Tree(dir.path());

  // Plain ANSI into the input's own folder: TOPCALL.ans beside TOPCALL.ANS,
  // which is not the same name on this host.
  ProgramResult p = RunPreview(dir, {"--ansi", "-o", ".", "TOPCALL.ANS"});
  EXPECT_EQ(p.status, 0) << p.err;
  EXPECT_EQ(dir.Read("TOPCALL.ANS"), kBulletin);
  EXPECT_NE(dir.Read("TOPCALL.ans").find("\x1b["), std::string::npos);
  // Another page of a name that differs in case only stays as it was.
  p = RunPreview(dir, {"--html", "-o", "web", "TOPCALL.ASC"});
  EXPECT_EQ(p.status, 0) << p.err;
  EXPECT_EQ(dir.Read("web/TopCall.html"), "mine");
  EXPECT_EQ(dir.Read("web/TOPCALL.html").rfind("<!DOCTYPE html>", 0), 0u);
  // A backslash is a character of a name here, not a way out of the folder.
  p = RunPreview(dir, {"--html", "-o", "deep/web2", "deep/odd/x\\..\\..\\..\\EVIL.ANS"});
  EXPECT_EQ(p.status, 0) << p.err;
  EXPECT_EQ(Tree(dir.path()),
            With(before, {"TOPCALL.ans", "web/TOPCALL.html", "deep/web2/x\\..\\..\\..\\EVIL.html"}));
}

TEST(PreviewOutputs, AnOutputThatIsAnInputIsRefused) {
  struct Case {
    const char* what;
    const char* link;  // made before the run: a hard or symbolic link to link_to
    const char* link_to;
    bool hard;
    std::vector<std::string> args;
    std::vector<std::string> written;  // the outputs that are not an input
  };
  const Case cases[] = {
      {"the input itself as -o", nullptr, nullptr, false, {"--ansi", "-o", "TOPCALL.ANS", "TOPCALL.ANS"}, {}},
      {"a symbolic link to the input", "web/TOPCALL.ans", "TOPCALL.ANS", false,
       {"--ansi", "-o", "web", "TOPCALL.ANS"}, {}},
      {"a hard link to the input", "web/TOPCALL.ans", "TOPCALL.ANS", true,
       {"--ansi", "-o", "web/", "TOPCALL.ANS"}, {}},
      {"one input's output is where another input's link leads", "LINK.ANS", "TOPDL.html", false,
       {"--html", "-o", ".", "TOPDL.ANS", "LINK.ANS"}, {"LINK.html"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.Write("TOPCALL.ANS", kBulletin);
    dir.Write("TOPDL.ANS", kBulletin);
    dir.Write("TOPDL.html", "|09a bulletin named .html\r\n");
    ::mkdir(dir.File("web").c_str(), 0755);
    if (c.link != nullptr) {
      const std::string to = dir.File(c.link_to), at = dir.File(c.link);
      ASSERT_EQ(c.hard ? ::link(to.c_str(), at.c_str()) : ::symlink(to.c_str(), at.c_str()), 0);
    }
    const std::vector<std::string> before = Tree(dir.path());
    ProgramResult p = RunPreview(dir, c.args);
    EXPECT_EQ(p.status, 1) << p.err;
    EXPECT_NE(p.err.find("; not replaced\n"), std::string::npos) << p.err;
    EXPECT_EQ(dir.Read("TOPCALL.ANS"), kBulletin);
    EXPECT_EQ(dir.Read("TOPDL.html"), "|09a bulletin named .html\r\n");
    EXPECT_EQ(Tree(dir.path()), With(before, c.written)) << "no temporary file left";
  }
}

TEST(PreviewOutputs, TwoInputsOfOneOutputAndAMissingFolderWriteNothing) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {{"--html", "-o", "web", "TOPCALL.ANS", "TOPCALL.ASC"}, 2,
       "zarn_preview: TOPCALL.ANS and TOPCALL.ASC would both be written as web/TOPCALL.html; "
       "nothing written\n"},
      {{"--png", "-o", "web", "TOPDL.ANS", "TEXT/TOPDL.ANS"}, 2,
       "zarn_preview: TOPDL.ANS and TEXT/TOPDL.ANS would both be written as web/TOPDL.png; "
       "nothing written\n"},
      {{"--html", "-o", "missing/dir", "TOPCALL.ANS"}, 1,
       "zarn_preview: cannot write missing/dir: no folder missing\n"},
      {{"--html", "-o", "missing/dir", "TOPCALL.ANS", "TOPDL.ANS"}, 1,
       "zarn_preview: cannot write missing/dir: no folder missing/dir\n"},
      {{"--html", "-o", "new/", "TOPCALL.ANS"}, 1, "zarn_preview: cannot write new/: no folder new/\n"},
      {{"--html", "-o", "TOPDL.ANS", "TOPCALL.ANS", "TEXT/TOPDL.ANS"}, 1,
       "zarn_preview: cannot write TOPDL.ANS: TOPDL.ANS is no folder\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    TempDir dir;
    dir.Write("TOPCALL.ANS", kBulletin);
    dir.Write("TOPCALL.ASC", kBulletin);
    dir.Write("TOPDL.ANS", kBulletin);
    dir.Write("TEXT/TOPDL.ANS", kBulletin);
    dir.Write("web/TOPCALL.html", "old page");
    const std::vector<std::string> before = Tree(dir.path());
    ProgramResult p = RunPreview(dir, c.args);
    EXPECT_EQ(p.status, c.status);
    EXPECT_EQ(p.err, c.message);
    EXPECT_EQ(Tree(dir.path()), before);
    EXPECT_EQ(dir.Read("web/TOPCALL.html"), "old page");
  }
  // -o names a file when it does not end in "/", is no folder and one
  // input is given; and a folder when it ends in "/".
  TempDir dir;
  dir.Write("TOPCALL.ANS", kBulletin);
  ::mkdir(dir.File("web").c_str(), 0755);
  EXPECT_EQ(RunPreview(dir, {"--html", "-o", "page", "TOPCALL.ANS"}).status, 0);
  EXPECT_EQ(RunPreview(dir, {"--html", "-o", "web/", "TOPCALL.ANS"}).status, 0);
  EXPECT_EQ(Tree(dir.path()), (std::vector<std::string>{"TOPCALL.ANS", "page", "web", "web/TOPCALL.html"}));
}

}  // namespace
