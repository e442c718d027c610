/*
 * Checks how a fatal file step ends the program: the line on standard output, the reason on
 * standard error and the exit status. The texts are compared directly as strings, while whatever
 * calls RunError runs in a child process, since that call does not return. The hooks count in
 * g_hook_calls, and a child's count is lost with it unless carried out as its exit status.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <iterator>
#include <set>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "files/dos_file.h"
#include "process/exit_hooks.h"
#include "files/file_failure.h"
#include "files/run_error.h"
#include "support/child_process.h"

namespace {

// In enum order, because the language offers no way to loop over the values of an enum.
constexpr FileStep kAllSteps[] = {
    FileStep::kConfigOpen,    FileStep::kConfigRead,     FileStep::kConfigClose,
    FileStep::kConfigCreate,  FileStep::kConfigWrite,    FileStep::kConfigCommit,
    FileStep::kSystemRead,    FileStep::kSystemClose,    FileStep::kUsersOpen,
    FileStep::kUsersRead,     FileStep::kUsersClose,     FileStep::kExcludeOpen,
    FileStep::kExcludeRead,   FileStep::kExcludeClose,   FileStep::kBulletinCreate,
    FileStep::kBulletinWrite, FileStep::kBulletinCommit, FileStep::kBulletinDelete,
    FileStep::kTemplateOpen,  FileStep::kTemplateRead,   FileStep::kTemplateClose,
    FileStep::kDataCreate,    FileStep::kDataWrite,      FileStep::kDataCommit,
    FileStep::kMemory,
};
// kMemory must stay the last step for this count to hold: its value is 24, and 24 + 1 equals the
// 25 entries above. A step added before it but not listed stops the build.
static_assert(std::size(kAllSteps) == static_cast<std::size_t>(FileStep::kMemory) + 1);

// The fatal line on standard output, byte for byte, and the reason on
// standard error for a failure that names no file (an allocation that
// failed, say): the step's file, if it has one, and the reason in words.
// A file call that failed earlier is not named.
TEST(RunErrorLine, ExactBytesAndTheReasonOfTheStep) {
  // The line pads the code to three digits and the reason does not: code 5 gives 005 in one and
  // (error 5) in the other.
  struct Case {
    int code;
    FileStep step;
    std::string line;
    const char* reason;
  } cases[] = {
      {2, FileStep::kConfigCreate, "Runtime error 002 at 0001:0003.\r\n",
       "zarn_top: ZARN_TOP.CFG: file not found (error 2)\n"},
      {100, FileStep::kUsersRead, "Runtime error 100 at 0002:0004.\r\n",
       "zarn_top: USERS.DAT: damaged record (error 100)\n"},
      {101, FileStep::kBulletinWrite, "Runtime error 101 at 0003:0002.\r\n",
       "zarn_top: a bulletin: disk full (error 101)\n"},
      {5, FileStep::kTemplateClose, "Runtime error 005 at 0003:0006.\r\n",
       "zarn_top: a template: access denied (error 5)\n"},
      {162, FileStep::kConfigRead, "Runtime error 162 at 0001:0001.\r\n",
       "zarn_top: ZARN_TOP.CFG: general failure (error 162)\n"},
      {5, FileStep::kConfigOpen, "Runtime error 005 at 0001:0006.\r\n",
       "zarn_top: ZARN_TOP.CFG: access denied (error 5)\n"},
      {5, FileStep::kExcludeOpen, "Runtime error 005 at 0002:0008.\r\n",
       "zarn_top: EXCLUDE.DAT: access denied (error 5)\n"},
      {3, FileStep::kTemplateOpen, "Runtime error 003 at 0003:0007.\r\n",
       "zarn_top: a template: path not found (error 3)\n"},
      {4, FileStep::kTemplateOpen, "Runtime error 004 at 0003:0007.\r\n",
       "zarn_top: a template: too many open files (error 4)\n"},
      {101, FileStep::kDataWrite, "Runtime error 101 at 0003:0009.\r\n",
       "zarn_top: the list data: disk full (error 101)\n"},
      {203, FileStep::kMemory, "Runtime error 203 at 0004:0001.\r\n",
       "zarn_top: out of memory (error 203)\n"},
      {203, FileStep::kExcludeRead, "Runtime error 203 at 0002:0006.\r\n",
       "zarn_top: EXCLUDE.DAT: out of memory (error 203)\n"},
      {162, FileStep::kUsersRead, "Runtime error 162 at 0002:0004.\r\n",
       "zarn_top: USERS.DAT: general failure (error 162)\n"},
      {77, FileStep::kConfigRead, "Runtime error 077 at 0001:0001.\r\n",
       "zarn_top: ZARN_TOP.CFG: failed (error 77)\n"},
  };
  // This failure stays in its own DosFile. Finding NOTES.TXT in its reason shows that the name was
  // really kept, so the exact matches below would fail if it leaked into an unnamed failure.
  DosFile earlier;
  ASSERT_EQ(OpenTextFile("NODIR\\NOTES.TXT", earlier), kDosPathNotFound);
  ASSERT_NE(RunErrorReason(earlier.failure, FileStep::kTemplateRead).find("NOTES.TXT"),
            std::string::npos);
  for (const Case& c : cases) {
    EXPECT_EQ(RunErrorLine(c.code, c.step), c.line);
    // The cast is defined even for 77, which has no name in DosError, because the enum's
    // underlying type is fixed as int.
    EXPECT_EQ(RunErrorReason(UnnamedFailure(static_cast<DosError>(c.code)), c.step), c.reason);
  }
}

TEST(RunErrorLine, EveryStepHasItsOwnPlace) {
  std::set<std::string> places;
  for (FileStep step : kAllSteps) {
    std::string line = RunErrorLine(5, step);
    // 14 characters of text, 3 digits, 4 for "at" and its spaces, 9 for the place, a full stop and
    // CR LF make 33, so the place starts at 14 + 3 + 4 = 21.
    ASSERT_EQ(line.size(), 33u);
    std::string place = line.substr(21, 9);
    for (char c : place) {
      if (c != ':') {
        EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << place;
      }
    }
    EXPECT_TRUE(places.insert(place).second) << "place used twice: " << place;
  }
}

int g_hook_calls = 0;
void MarkHookRan() {
  // The hook runs before the line; its mark shows up first on stdout.
  ++g_hook_calls;
  ::write(STDOUT_FILENO, "[hook]", 6);
}

TEST(RunError, WritesTheLineToStdoutAfterTheHooksAndExitsWithTheCode) {
  struct Case {
    int code;
    FileStep step;
  } cases[] = {{2, FileStep::kUsersOpen}, {101, FileStep::kConfigWrite}, {5, FileStep::kBulletinCreate}};
  for (const Case& c : cases) {
    // The hook is added inside the child, so the test process does not get it. The lambda needs no
    // return statement because RunError is noreturn.
    auto [status, out] = RunInChild([&]() -> int {
      AddExitHook(MarkHookRan);
      RunError(UnnamedFailure(static_cast<DosError>(c.code)), c.step);
    });
    EXPECT_EQ(status, c.code);
    EXPECT_EQ(out, "[hook]" + RunErrorLine(c.code, c.step));
  }
}

// EXPECT_EXIT matches the child's standard error, and ^ and $ make the reason line the whole of
// it. A block that ended without exiting would fail the test.
TEST(RunError, ReasonOnStandardErrorNamesTheFailedCall) {
  // A failed call of the file services is what the line tells about.
  EXPECT_EXIT(
      {
        DosFile file;
        if (OpenTextFile("NODIR\\NONE.TXT", file)) RunError(file.failure, FileStep::kTemplateRead);
      },
      ::testing::ExitedWithCode(3),
      "^zarn_top: cannot open NODIR\\\\NONE\\.TXT \\(/.*/NODIR/NONE\\.TXT\\): path not found "
      "\\(error 3\\)\n$");
  // A cut-off record: the byte at which it starts.
  EXPECT_EXIT(
      {
        RunError(DamagedRecord("USERS.DAT", 7800), FileStep::kUsersRead);
      },
      ::testing::ExitedWithCode(100),
      "^zarn_top: cannot read USERS\\.DAT \\(/.*/USERS\\.DAT\\): damaged record at byte 7800 "
      "\\(error 100\\)\n$");
}

// A DOS name that is the host path itself is not repeated in parentheses;
// a relative one gets its absolute host path.
TEST(RunErrorLine, HostPathShownOnceWhenItIsTheDosName) {
  EXPECT_EQ(RunErrorReason(FailedCall("open", "/no-such-folder/QUORVA.DAT", kDosPathNotFound),
                           FileStep::kSystemRead),
            "zarn_top: cannot open /no-such-folder/QUORVA.DAT: path not found (error 3)\n");
  // Only the start of the parenthesis is compared, because the absolute path after it depends on
  // the folder the test runs in.
  EXPECT_NE(RunErrorReason(FailedCall("open", "NODIR\\QUORVA.DAT", kDosPathNotFound),
                           FileStep::kSystemRead)
                .find("NODIR\\QUORVA.DAT (/"),
            std::string::npos);
}

void CountingHook() { ++g_hook_calls; }

TEST(ExitHooks, RunInReverseOrderOnlyOnce) {
  auto [status, out] = RunInChild([]() -> int {
    static std::string order;
    AddExitHook([] { order += "a"; });
    AddExitHook([] { order += "b"; });
    AddExitHook(CountingHook);
    // The last hook added runs first: the count becomes 1, then b and a are appended. If the
    // second call ran them again, the text would be "baba" and the status 2.
    RunExitHooks();
    RunExitHooks();
    ::write(STDOUT_FILENO, order.data(), order.size());
    ::_exit(g_hook_calls);
  });
  EXPECT_EQ(status, 1);
  EXPECT_EQ(out, "ba");
}

}  // namespace
