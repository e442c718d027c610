/*
 * Runs output files through create, write, and commit or abandon in a real scratch folder,
 * checking after the steps what the folder holds and which DOS number comes back. The fixture
 * makes the folder and steps into it, so plain relative names land there. An output must be
 * created before it is written, and a commit or an abandon ends it and gives back its pending
 * entry, which belongs to the whole process. Tests that block system calls or end the process do
 * so in a child, so the other tests keep a working one.
 */
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "files/dos_error.h"
#include "files/dos_file.h"
#include "process/exit_hooks.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace {

// From here on every fsync and fdatasync of this process fails with EIO,
// as on a disk that cannot keep the data (a seccomp filter; the process
// cannot lift it).  False when the system allows no filter.
bool FailEveryDataSync() {
  // The two numbers in a jump say how many instructions to skip on a match and on a mismatch.
  // fdatasync skips one and lands on the EIO return, fsync skips none and lands there too, and
  // another call such as write misses both and skips to the allow.
  struct sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fdatasync, 1, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fsync, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EIO & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  struct sock_fprog program = {static_cast<unsigned short>(std::size(filter)), filter};
  // The order matters: without privileges the kernel accepts a filter only after no-new-privileges
  // is set.
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

class OutputTest : public ::testing::Test {
 protected:
  // Every entry of a folder, hidden ones included.
  std::vector<std::string> Entries(const std::string& sub = ".") {
    return DirectoryEntries(dir_.path() + "/" + sub);
  }
  int Write(OutputFile& out, const std::string& bytes) {
    return WriteOutput(out, bytes.data(), bytes.size());
  }

  // Declared before cd_, which is built from its path; members are also destroyed in reverse, so
  // cd_ goes first.
  TempDir dir_;
  ScopedChdir cd_{dir_.path()};
};

TEST_F(OutputTest, TargetReplacedOnlyOnCommit) {
  dir_.Write("TOPCALL.ASC", "old bulletin");
  OutputFile out;
  ASSERT_EQ(CreateOutput("TOPCALL.ASC", out), 0);
  ASSERT_EQ(Write(out, "new "), 0);
  ASSERT_EQ(Write(out, "bulletin"), 0);
  EXPECT_EQ(dir_.Read("TOPCALL.ASC"), "old bulletin");
  EXPECT_EQ(Entries().size(), 2u);  // the target and the temporary file
  ASSERT_EQ(CommitOutput(out), 0);
  EXPECT_EQ(dir_.Read("TOPCALL.ASC"), "new bulletin");
  EXPECT_EQ(Entries(), std::vector<std::string>{"TOPCALL.ASC"});
  // A finished commit resets the output, so the handle no longer counts as open.
  EXPECT_FALSE(IsOpen(out.handle));
}

// The data must reach the disk before the new name does: when it cannot,
// the old bulletin stays in place (a crash after the rename would
// otherwise leave an empty file where it was).
TEST_F(OutputTest, FailedFlushKeepsTheOldFile) {
  dir_.Write("TOPCALL.ASC", "old bulletin");
  // 250 to 252 mark a failed setup step in the child, kept apart from the DOS number the commit
  // returns.
  constexpr int kNoFilter = 250;
  auto [status, out] = RunInChild([]() -> int {
    if (!FailEveryDataSync()) return kNoFilter;
    OutputFile file;
    if (CreateOutput("TOPCALL.ASC", file) != 0) return 251;
    if (WriteOutput(file, "new bulletin", 12) != 0) return 252;
    // EIO is not among the flush errors that are let pass, so the commit discards the temporary
    // file and returns before the rename.
    return CommitOutput(file);
  });
  if (status == kNoFilter) GTEST_SKIP() << "no seccomp filter can be installed here";
  EXPECT_EQ(status, kDosWriteFault);
  EXPECT_EQ(dir_.Read("TOPCALL.ASC"), "old bulletin");
  EXPECT_EQ(Entries(), std::vector<std::string>{"TOPCALL.ASC"});
}

TEST_F(OutputTest, TemporaryNamesHoldAnUnpredictablePart) {
  OutputFile a, b;
  ASSERT_EQ(CreateOutput("TOPCALL.ASC", a), 0);
  // Creating b first clears stale temporaries of the same target. The one of a survives because
  // its lock is held, even against this same process.
  ASSERT_EQ(CreateOutput("TOPCALL.ASC", b), 0);
  const std::string head = ".TOPCALL.ASC.zarn" + std::to_string(::getpid()) + "-";
  for (const std::string& temp : {a.temp_path, b.temp_path}) {
    // 16 hex digits and the 4 characters of ".tmp" follow the head. With process id 4321 the head
    // has 22 characters and the whole name 42.
    ASSERT_EQ(temp.size(), head.size() + 16 + 4) << temp;
    EXPECT_EQ(temp.substr(0, head.size()), head);
    EXPECT_EQ(temp.substr(head.size(), 16).find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(temp.substr(head.size() + 16), ".tmp");
  }
  EXPECT_NE(a.temp_path, b.temp_path);
  AbandonOutput(a);
  AbandonOutput(b);
  EXPECT_TRUE(Entries().empty());
}

// Whether another open of path could take its lock now.
bool LockIsFree(const std::string& path) {
  // A flock lock belongs to the open file, not to the process, so this fresh open competes with
  // the lock the output holds.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return free;
}

TEST_F(OutputTest, TemporaryIsLockedWhileTheOutputLives) {
  // Another run's cleanup removes only a temporary whose lock it can take:
  // never this one, until it is in place (and then nothing holds a lock on
  // the bulletin) or abandoned.
  OutputFile out;
  ASSERT_EQ(CreateOutput("TOPCALL.ASC", out), 0);
  const std::string temp = dir_.File(out.temp_path);
  EXPECT_FALSE(LockIsFree(temp));
  ASSERT_EQ(Write(out, "new"), 0);
  EXPECT_FALSE(LockIsFree(temp));
  ASSERT_EQ(CommitOutput(out), 0);
  // Both descriptors that shared the lock are closed by now: the first before the rename, the
  // second when the entry was freed.
  EXPECT_TRUE(LockIsFree(dir_.File("TOPCALL.ASC")));

  OutputFile again;
  ASSERT_EQ(CreateOutput("TOPCALL.ASC", again), 0);
  EXPECT_FALSE(LockIsFree(dir_.File(again.temp_path)));
  AbandonOutput(again);
  EXPECT_EQ(Entries(), std::vector<std::string>{"TOPCALL.ASC"});
}

TEST_F(OutputTest, NewFileGetsTheUsualModeAndExactBytes) {
  mode_t old_mask = ::umask(022);
  OutputFile out;
  ASSERT_EQ(CreateOutput("TOPPOST.ANS", out), 0);
  ::umask(old_mask);
  // The length is given so that exactly these 7 bytes are compared: neither line ending may be
  // translated, and the DOS end-of-file mark 1A is plain data.
  std::string bytes("a\r\nb\nc\x1A", 7);
  ASSERT_EQ(Write(out, bytes), 0);
  ASSERT_EQ(CommitOutput(out), 0);
  EXPECT_EQ(dir_.Read("TOPPOST.ANS"), bytes);
  struct stat st;
  ASSERT_EQ(::stat("TOPPOST.ANS", &st), 0);
  // No old file lends its mode here, so creation decides: 0666 without the mask bits 022 is 0644.
  EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST_F(OutputTest, ReplacedFileKeepsItsMode) {
  dir_.Write("ZARN_TOP.CFG", "old");
  // Under a mask of 022 a new file would get 0644, so 0640 shows that the mode was copied from the
  // old file.
  ASSERT_EQ(::chmod("ZARN_TOP.CFG", 0640), 0);
  OutputFile out;
  ASSERT_EQ(CreateOutput("ZARN_TOP.CFG", out), 0);
  ASSERT_EQ(Write(out, "new"), 0);
  ASSERT_EQ(CommitOutput(out), 0);
  struct stat st;
  ASSERT_EQ(::stat("ZARN_TOP.CFG", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(OutputTest, AbandonLeavesTheOldFileAndNoTemporary) {
  dir_.Write("TOPUL.ASC", "old");
  OutputFile out;
  ASSERT_EQ(CreateOutput("TOPUL.ASC", out), 0);
  ASSERT_EQ(Write(out, "partial"), 0);
  AbandonOutput(out);
  EXPECT_EQ(dir_.Read("TOPUL.ASC"), "old");
  EXPECT_EQ(Entries(), std::vector<std::string>{"TOPUL.ASC"});
}

TEST_F(OutputTest, SymlinkStaysALinkAndItsFileIsReplaced) {
  dir_.Write("real/bulletin.asc", "old");
  ASSERT_EQ(::symlink("real/bulletin.asc", "TOPDL.ASC"), 0);
  OutputFile out;
  ASSERT_EQ(CreateOutput("TOPDL.ASC", out), 0);
  // The temporary file sits beside the file that is replaced.
  EXPECT_EQ(Entries("real").size(), 2u);
  ASSERT_EQ(Write(out, "new"), 0);
  ASSERT_EQ(CommitOutput(out), 0);
  struct stat st;
  // lstat looks at the link itself; stat would follow it and report the regular file.
  ASSERT_EQ(::lstat("TOPDL.ASC", &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(dir_.Read("real/bulletin.asc"), "new");
  EXPECT_EQ(Entries("real"), std::vector<std::string>{"bulletin.asc"});
}

TEST_F(OutputTest, DanglingSymlinkCreatesTheFileItPointsTo) {
  ASSERT_EQ(::mkdir("real", 0777), 0);
  ASSERT_EQ(::symlink("real/new.asc", "TOPDL.ASC"), 0);
  OutputFile out;
  ASSERT_EQ(CreateOutput("TOPDL.ASC", out), 0);
  ASSERT_EQ(Write(out, "x"), 0);
  ASSERT_EQ(CommitOutput(out), 0);
  EXPECT_EQ(dir_.Read("TOPDL.ASC"), "x");
  EXPECT_EQ(dir_.Read("real/new.asc"), "x");
}

TEST_F(OutputTest, CreateFailuresGiveDosNumbers) {
  dir_.Write("sub/file", "x");
  ASSERT_EQ(::mkdir("TOPCALL.ASC", 0777), 0);
  // Names are in DOS form; 3 is path not found and 5 is access denied.
  struct Case {
    const char* dos;
    int code;
  } cases[] = {
      {"NONE\\TOPCALL.ASC", 3},
      {"SUB\\FILE\\TOPCALL.ASC", 3},
      {"TOPCALL.ASC", 5},  // a directory of that name
      {"SUB\\", 5},
  };
  for (const Case& c : cases) {
    OutputFile out;
    EXPECT_EQ(CreateOutput(c.dos, out), c.code) << c.dos;
    EXPECT_FALSE(IsOpen(out.handle));
  }
  EXPECT_EQ(Entries("sub"), std::vector<std::string>{"file"});
}

TEST_F(OutputTest, SeveralOutputsAtOnceAndNoLimitLeak) {
  // Entries of finished outputs are given back, so a long run never runs out.
  for (int i = 0; i < 50; ++i) {
    // There are 8 pending entries, and commit and abandon each run 25 times, so a leak in either
    // one alone would make a later create fail.
    OutputFile out;
    ASSERT_EQ(CreateOutput("F.ASC", out), 0) << i;
    if (i % 2) {
      ASSERT_EQ(CommitOutput(out), 0);
    } else {
      AbandonOutput(out);
    }
  }
  OutputFile a, b;
  ASSERT_EQ(CreateOutput("A.ASC", a), 0);
  ASSERT_EQ(CreateOutput("B.ASC", b), 0);
  EXPECT_NE(a.temp_path, b.temp_path);
  // Committed in the opposite order to creation: each output finds its entry by its own slot.
  ASSERT_EQ(CommitOutput(b), 0);
  ASSERT_EQ(CommitOutput(a), 0);
  EXPECT_TRUE(dir_.Exists("A.ASC"));
  EXPECT_TRUE(dir_.Exists("B.ASC"));
}

TEST_F(OutputTest, CharacterDeviceIsWrittenInPlaceNeverReplaced) {
  ASSERT_EQ(::symlink("/dev/null", "TOPCALL.ASC"), 0);
  OutputFile out;
  ASSERT_EQ(CreateOutput("TOPCALL.ASC", out), 0);
  // The empty temporary path is what makes the commit close the device and skip the flush and
  // rename.
  EXPECT_TRUE(out.temp_path.empty());
  ASSERT_EQ(Write(out, "bulletin"), 0);
  ASSERT_EQ(CommitOutput(out), 0);
  struct stat st;
  ASSERT_EQ(::stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  EXPECT_EQ(Entries(), std::vector<std::string>{"TOPCALL.ASC"});
}

TEST_F(OutputTest, FifoSocketOrFolderIsRefusedAndLeftAlone) {
  FileFailure failure;
  ASSERT_EQ(::mkfifo("TOPCALL.ASC", 0666), 0);
  ASSERT_EQ(::mkdir("TOPPOST.ASC", 0777), 0);
  // A reader waits on the FIFO: a write would reach it.
  int reader = ::open("TOPCALL.ASC", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  OutputFile out;
  EXPECT_EQ(CreateOutput("TOPCALL.ASC", out), 5);
  EXPECT_EQ(CreateOutput("TOPPOST.ASC", out), 5);
  EXPECT_FALSE(IsOpen(out.handle));
  char buf[16];
  // Zero means that no bytes are waiting and no writer holds the FIFO open.
  EXPECT_EQ(::read(reader, buf, sizeof buf), 0);
  ::close(reader);
  struct stat st;
  ASSERT_EQ(::lstat("TOPCALL.ASC", &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(Entries(), (std::vector<std::string>{"TOPCALL.ASC", "TOPPOST.ASC"}));
  // Nor is it deleted like a bulletin file.
  EXPECT_EQ(DeleteFile("TOPCALL.ASC", failure), 5);
  EXPECT_TRUE(dir_.Exists("TOPCALL.ASC"));
}

TEST_F(OutputTest, DeletingALinkLeavesTheFileItPointsTo) {
  FileFailure failure;
  dir_.Write("real/bulletin.asc", "kept");
  ASSERT_EQ(::symlink("real/bulletin.asc", "TOPDL.ASC"), 0);
  EXPECT_EQ(DeleteFile("TOPDL.ASC", failure), 0);
  EXPECT_FALSE(dir_.Exists("TOPDL.ASC"));
  EXPECT_EQ(dir_.Read("real/bulletin.asc"), "kept");
}

// The exit hooks run once per process, so this runs in a child.
TEST_F(OutputTest, ExitHooksRemoveAnUncommittedTemporary) {
  dir_.Write("TOPCALL.ASC", "old");
  // _exit runs no exit handlers, so only RunExitHooks can have removed the file. The hook works
  // from the pending entry and leaves out untouched, so its path can still be tested; status 5
  // means the file survived.
  EXPECT_EXIT(
      {
        OutputFile out;
        if (CreateOutput("TOPCALL.ASC", out) != 0) _exit(2);
        if (WriteOutput(out, "partial", 7) != 0) _exit(3);
        if (::access(out.temp_path.c_str(), F_OK) != 0) _exit(4);
        RunExitHooks();
        _exit(::access(out.temp_path.c_str(), F_OK) == 0 ? 5 : 0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(dir_.Read("TOPCALL.ASC"), "old");
  EXPECT_EQ(Entries(), std::vector<std::string>{"TOPCALL.ASC"});
}

TEST_F(OutputTest, NormalExitRemovesAnUncommittedTemporary) {
  // std::exit does not destroy the local output, so the removal has to come from the hook
  // registered by the first create.
  EXPECT_EXIT(
      {
        OutputFile out;
        if (CreateOutput("TOPCALL.ASC", out) != 0) _exit(2);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_TRUE(Entries().empty());
}

}  // namespace
