// Failure conditions that only root can set up: immutable files, another
// user, a full disk and a read-only mount.  Each skips with its reason
// where it cannot get the condition.
#include <grp.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "files/dos_file.h"
#include "files/run_error.h"
#include "support/child_process.h"
#include "support/in_temp_dir_test.h"
#include "support/temp_dir.h"

namespace {

// Base of the tests that need root. Root passes ordinary permission bits, so refusals have to come
// from file flags, from mounts, or from a child that gives root up.
class RootConditionTest : public InTempDirTest {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so the tests themselves need not ask
    // again.
    if (!RunningAsRoot()) GTEST_SKIP() << "needs root (chattr, another user, mounts)";
  }
  // chattr on a file of the fixture; false when the file system refuses.
  bool Chattr(const std::string& flags, const std::string& name) {
    // The quotes keep a path with spaces in one piece. Only the exit status of the command counts,
    // as its output is thrown away.
    return Shell("chattr " + flags + " '" + dir_.File(name) + "' >/dev/null 2>&1") == 0;
  }
};

// dos_name opens as a record file and as a text file, and closes again.
void ExpectOpensForReading(const char* dos_name) {
  // The ASSERTs leave only this function, so callers wrap the call in ASSERT_NO_FATAL_FAILURE to
  // stop as well. One DosFile serves both opens because it is closed in between.
  DosFile f;
  ASSERT_EQ(OpenRecordFile(dos_name, f), 0) << dos_name;
  EXPECT_EQ(CloseFile(f), 0);
  ASSERT_EQ(OpenTextFile(dos_name, f), 0) << dos_name;
  EXPECT_EQ(CloseFile(f), 0);
}

TEST_F(RootConditionTest, ImmutableFileIsReadButRefusedForWritingAndLeftWhole) {
  FileFailure failure;
  dir_.Write("USERS.DAT", "records");
  dir_.Write("ZARN_TOP.CFG", "config");
  if (!Chattr("+i", "USERS.DAT") || !Chattr("+i", "ZARN_TOP.CFG"))
    GTEST_SKIP() << "chattr +i does not work on " << dir_.path();

  ASSERT_NO_FATAL_FAILURE(ExpectOpensForReading("USERS.DAT"));  // record files are only read
  DosFile f;
  ASSERT_EQ(OpenRecordFile("ZARN_TOP.CFG", f), 0);
  EXPECT_EQ(CloseFile(f), 0);

  OutputFile out;
  // The immutable flag binds root too, which mode bits would not. The refusal has to come at the
  // create, before a handle is given out.
  EXPECT_EQ(CreateOutput("ZARN_TOP.CFG", out), 5);
  EXPECT_FALSE(IsOpen(out.handle));
  EXPECT_EQ(DeleteFile("ZARN_TOP.CFG", failure), 5);
  // The flags come off before the test ends, since not even root can remove an immutable file and
  // the folder could not be cleared away.
  Chattr("-i", "USERS.DAT");
  Chattr("-i", "ZARN_TOP.CFG");
  EXPECT_EQ(dir_.Read("ZARN_TOP.CFG"), "config");
  EXPECT_EQ(DirectoryEntries(dir_.path()).size(), 2u);  // no temporary file left
}

TEST_F(RootConditionTest, AppendOnlyFileIsReadButNotReplaced) {
  dir_.Write("USERS.DAT", "records");
  if (!Chattr("+a", "USERS.DAT")) GTEST_SKIP() << "chattr +a does not work on " << dir_.path();
  DosFile f;
  ASSERT_EQ(OpenRecordFile("USERS.DAT", f), 0);
  EXPECT_EQ(CloseFile(f), 0);
  // The file may not be replaced either; the rename is refused at commit
  // and the old file stays.
  OutputFile out;
  int created = CreateOutput("USERS.DAT", out);
  // Two ways are accepted: the create is refused at once with 5, or it succeeds, the write
  // succeeds too, and only the commit gives 5. The checks after the branch hold for both.
  if (created == 0) {
    EXPECT_EQ(WriteOutput(out, "x", 1), 0);
    EXPECT_EQ(CommitOutput(out), 5);
  } else {
    EXPECT_EQ(created, 5);
  }
  Chattr("-a", "USERS.DAT");
  EXPECT_EQ(dir_.Read("USERS.DAT"), "records");
  // One entry means that a refused commit took its temporary file away again.
  EXPECT_EQ(DirectoryEntries(dir_.path()).size(), 1u);
}

TEST_F(RootConditionTest, ImmutableFolderRefusesTheOutput) {
  dir_.Write("BULL/TOPCALL.ASC", "old");
  if (!Chattr("+i", "BULL")) GTEST_SKIP() << "chattr +i does not work on " << dir_.path();
  OutputFile out;
  // The first name exists and the second does not. Both are refused, because an immutable folder
  // takes no new entry and lets none be renamed or removed.
  EXPECT_EQ(CreateOutput("BULL\\TOPCALL.ASC", out), 5);
  EXPECT_EQ(CreateOutput("BULL\\TOPPOST.ASC", out), 5);
  Chattr("-i", "BULL");
  EXPECT_EQ(DirectoryEntries(dir_.File("BULL")), std::vector<std::string>{"TOPCALL.ASC"});
}

TEST_F(RootConditionTest, ReplacedFileKeepsItsOwnerWhenRootWritesIt) {
  dir_.Write("TOPCALL.ASC", "old");
  // The old file gets an owner, a group and a mode that a file newly made by root would not have
  // by itself, so finding them after the commit shows they were carried over.
  ASSERT_EQ(::chown(dir_.File("TOPCALL.ASC").c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(dir_.File("TOPCALL.ASC").c_str(), 0640), 0);
  OutputFile out;
  ASSERT_EQ(CreateOutput("TOPCALL.ASC", out), 0);
  ASSERT_EQ(WriteOutput(out, "new", 3), 0);
  ASSERT_EQ(CommitOutput(out), 0);
  struct stat st;
  ASSERT_EQ(::stat(dir_.File("TOPCALL.ASC").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
  // The mask drops the file type and keeps the permission bits with set-id and sticky: 0100640
  // becomes 0640.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(dir_.Read("TOPCALL.ASC"), "new");
}

// Steps of the child: opening a file (closed again when it opened), or
// creating an output file; their codes.
std::function<int()> OpenThenClose(DosError (*open)(std::string_view, DosFile&),
                                   const char* dos_name) {
  // Captured by value, because the step runs after this function has returned. Only the pointer to
  // the name is copied, so the text must live on, as a string literal does.
  return [=] {
    DosFile f;
    int rc = open(dos_name, f);
    if (rc == 0) CloseFile(f);
    return rc;
  };
}

// Nothing is written or committed here; the step only reports the code of the create.
std::function<int()> OutputCreated(const char* dos_name) {
  return [=] {
    OutputFile out;
    return CreateOutput(dos_name, out);
  };
}

// The same conditions as for a sysop who runs the tool as an ordinary
// user: the child drops to nobody the way setpriv does.
TEST_F(RootConditionTest, ReadOnlyFilesForAnUnprivilegedUser) {
  // Lets nobody create NEW.ASC here, the one output that must succeed.
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0777), 0);
  dir_.Write("USERS.DAT", "records");
  dir_.Write("ZARN_TOP.CFG", "config");
  dir_.Write("ro/TOPCALL.ASC", "old");  // writable file, folder not writable
  ASSERT_EQ(::chmod(dir_.File("USERS.DAT").c_str(), 0444), 0);
  // The folder's mode alone would let nobody replace this file by a rename. The 5 expected below
  // shows that the file's own mode counts too.
  ASSERT_EQ(::chmod(dir_.File("ZARN_TOP.CFG").c_str(), 0444), 0);
  ASSERT_EQ(::chmod(dir_.File("ro").c_str(), 0755), 0);
  ASSERT_EQ(::chmod(dir_.File("ro/TOPCALL.ASC").c_str(), 0666), 0);

  struct Case {
    const char* what;
    std::function<int()> step;
    int code;
  } cases[] = {
      {"record open of a 0444 file", OpenThenClose(OpenRecordFile, "USERS.DAT"), 0},
      {"text open of a 0444 file", OpenThenClose(OpenTextFile, "USERS.DAT"), 0},
      {"output over a 0444 file", OutputCreated("ZARN_TOP.CFG"), 5},
      {"output in a folder that may not be written", OutputCreated("RO\\TOPCALL.ASC"), 5},
      {"new output in the writable folder",
       [] {
         OutputFile out;
         int rc = CreateOutput("NEW.ASC", out);
         // Committed without a single write, so an empty output must also appear under its name.
         if (rc == 0) rc = CommitOutput(out);
         return rc;
       },
       0},
  };
  for (const Case& c : cases) {
    // Each case gets its own child, since giving up root cannot be undone and the parent still
    // needs it for the next one.
    auto [status, out] = RunInChild([&] {
      // Groups go first and the user last: once the user is no longer root, the process may not
      // change its groups. Setting real, effective and saved ids leaves no way back.
      if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
          ::setresuid(65534, 65534, 65534) != 0)
        return 200;
      return c.step();
    });
    // 200 is none of the codes the cases expect (0 and 5), so it can stand for a failed change of
    // user.
    if (status == 200) GTEST_SKIP() << "cannot become nobody";
    EXPECT_EQ(status, c.code) << c.what;
  }
  EXPECT_EQ(dir_.Read("ZARN_TOP.CFG"), "config");
  EXPECT_EQ(dir_.Read("ro/TOPCALL.ASC"), "old");
  EXPECT_EQ(DirectoryEntries(dir_.File("ro")).size(), 1u);
  EXPECT_TRUE(dir_.Exists("NEW.ASC"));
}

// A small tmpfs mounted in the fixture for the life of the test.
class SmallDiskTest : public RootConditionTest {
 protected:
  void SetUp() override {
    RootConditionTest::SetUp();
    // The skip in the base SetUp returns only from that function, so without this test the mount
    // would still be tried.
    if (IsSkipped()) return;
    disk_ = dir_.File("disk");
    ASSERT_EQ(::mkdir(disk_.c_str(), 0777), 0);
    if (::mount("tmpfs", disk_.c_str(), "tmpfs", 0, "size=64k") != 0)
      GTEST_SKIP() << "cannot mount a tmpfs on " << disk_;
    // Set only after the mount succeeded, because TearDown also runs after a skip and must not
    // unmount a plain folder.
    mounted_ = true;
  }
  void TearDown() override {
    // MNT_DETACH takes the mount out of the tree even if a file on it is still open, as after a
    // test that stopped halfway.
    if (mounted_) ::umount2(disk_.c_str(), MNT_DETACH);
  }
  std::string disk_;
  bool mounted_ = false;
};

TEST_F(SmallDiskTest, FullDiskGives101AndKeepsThePreviousFile) {
  const std::string old_bytes(20000, 'o');
  dir_.Write("disk/TOPCALL.ASC", old_bytes);
  OutputFile out;
  ASSERT_EQ(CreateOutput("DISK\\TOPCALL.ASC", out), 0);
  const std::string chunk(128, 'n');
  int rc = 0;
  // 1000 chunks of 128 bytes make 128000, more than the 65536 the mount holds, and the old 20000
  // bytes stay on it meanwhile. The loop stops at the first code that is not 0.
  for (int i = 0; i < 1000 && rc == 0; ++i) rc = WriteOutput(out, chunk.data(), chunk.size());
  EXPECT_EQ(rc, 101);
  AbandonOutput(out);
  EXPECT_EQ(dir_.Read("disk/TOPCALL.ASC"), old_bytes);
  EXPECT_EQ(DirectoryEntries(disk_), std::vector<std::string>{"TOPCALL.ASC"});
}

TEST_F(SmallDiskTest, FullDiskRunErrorRemovesTheTemporary) {
  const std::string old_bytes(313, 'c');
  dir_.Write("disk/ZARN_TOP.CFG", old_bytes);
  // RunError ends the process, so it runs in a child whose exit status and output are compared.
  // The child's own returns, 1 for a failed create and 2 for a disk that never filled, differ from
  // 101.
  auto [status, line] = RunInChild([] {
    OutputFile out;
    if (CreateOutput("DISK\\ZARN_TOP.CFG", out) != 0) return 1;
    const std::string chunk(4096, 'n');
    for (int i = 0; i < 100; ++i) {
      // AbandonOutput is not called on this path: the temporary has to go while the run error ends
      // the process.
      if (WriteOutput(out, chunk.data(), chunk.size())) RunError(out.failure, FileStep::kConfigWrite);
    }
    return 2;
  });
  EXPECT_EQ(status, 101);
  EXPECT_EQ(line, RunErrorLine(101, FileStep::kConfigWrite));
  EXPECT_EQ(dir_.Read("disk/ZARN_TOP.CFG"), old_bytes);
  EXPECT_EQ(DirectoryEntries(disk_), std::vector<std::string>{"ZARN_TOP.CFG"});
}

TEST_F(SmallDiskTest, ReadOnlyMountIsReadButRefusesWritingWith5) {
  FileFailure failure;
  dir_.Write("disk/USERS.DAT", "records");
  // Remounted only after the file is written, since nothing can be put on the disk afterwards. A
  // read-only mount refuses root as well.
  if (::mount("tmpfs", disk_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k") != 0)
    GTEST_SKIP() << "cannot remount the tmpfs read-only";
  ASSERT_NO_FATAL_FAILURE(ExpectOpensForReading("DISK\\USERS.DAT"));
  OutputFile out;
  EXPECT_EQ(CreateOutput("DISK\\USERS.DAT", out), 5);
  EXPECT_EQ(CreateOutput("DISK\\NEW.ASC", out), 5);
  EXPECT_EQ(DeleteFile("DISK\\USERS.DAT", failure), 5);
  EXPECT_EQ(dir_.Read("disk/USERS.DAT"), "records");
}

}  // namespace
