/*
 * Checks on real files that host paths are used exactly as written, that a read stops at its
 * limit, and that an output knows which file it will replace. Each test works on relative names
 * inside the fixture's temporary folder, and identities from reads are compared with those of
 * outputs.
 */
#include "files/tool_files.h"

#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "files/file_failure.h"
#include "support/in_temp_dir_test.h"

namespace {

class ToolFilesTest : public InTempDirTest {};

TEST_F(ToolFilesTest, HostPathsAreTakenAsWritten) {
  dir_.Write("Name.ANS", "0123456789");
  dir_.Write("odd\\name.ANS", "back");
  struct Case {
    const char* path;
    int code;
    const char* bytes;
  };
  const Case cases[] = {
      {"Name.ANS", 0, "0123456789"},
      {"NAME.ANS", kDosFileNotFound, ""},      // no case-blind lookup
      {"odd\\name.ANS", 0, "back"},            // "\" is a character of the name
      {"odd/name.ANS", kDosPathNotFound, ""},  // and no separator
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    HostInput input;
    EXPECT_EQ(ReadHostInput(c.path, 1024, input), c.code);
    EXPECT_EQ(input.bytes, c.bytes);
    // ReadHostInput clears the input first and fills in the identity only after the open succeeds.
    EXPECT_EQ(input.identity.known, c.code == 0);
  }
  // A failure names the path as given, not a DOS mapping of it.
  HostInput input;
  ReadHostInput("odd\\missing.ANS", 1024, input);
  char reason[512];
  FormatFileFailure(input.failure, true, reason, sizeof reason);
  EXPECT_EQ(std::string(reason), "cannot open odd\\missing.ANS (" + dir_.File("odd\\missing.ANS") +
                                     "): file not found (error 2)");
}

TEST_F(ToolFilesTest, TheLimitTellsALongerFile) {
  dir_.Write("TEN", "0123456789");
  // With limit 10 the read asks for 11 bytes and gets 10, so the file fits. With limit 9 it asks
  // for 10 and gets all 10, one too many, and cuts the text back to 9.
  for (std::size_t limit : {10u, 11u, 9u, 0u}) {
    SCOPED_TRACE(limit);
    HostInput input;
    ASSERT_EQ(ReadHostInput("TEN", limit, input), 0);
    EXPECT_EQ(input.too_large, limit < 10);
    EXPECT_EQ(input.bytes, std::string("0123456789").substr(0, limit));
  }
}

TEST_F(ToolFilesTest, AnOutputKnowsTheFileItReplaces) {
  dir_.Write("page.html", "old");
  ASSERT_EQ(::symlink("page.html", "link.html"), 0);
  HostInput input;
  ASSERT_EQ(ReadHostInput("page.html", 100, input), 0);
  for (const char* name : {"page.html", "link.html", "./page.html"}) {
    SCOPED_TRACE(name);
    OutputFile out;
    ASSERT_EQ(CreateHostOutput(name, out), 0);
    EXPECT_TRUE(SameFile(OutputTargetIdentity(out), input.identity));
    // Dropping the output leaves page.html as it was for the next name and frees the pending
    // entry.
    AbandonOutput(out);
  }
  // A name that differs in case is another file here: created beside it.
  OutputFile out;
  ASSERT_EQ(CreateHostOutput("PAGE.html", out), 0);
  EXPECT_FALSE(OutputTargetIdentity(out).known);
  ASSERT_EQ(WriteOutput(out, "new", 3), 0);
  ASSERT_EQ(CommitOutput(out), 0);
  EXPECT_EQ(dir_.Read("PAGE.html"), "new");
  EXPECT_EQ(dir_.Read("page.html"), "old");
  // The list also shows that no temporary file is left and that the link is still there.
  EXPECT_EQ(DirectoryEntries(dir_.path()), (std::vector<std::string>{"PAGE.html", "link.html", "page.html"}));
}

}  // namespace
