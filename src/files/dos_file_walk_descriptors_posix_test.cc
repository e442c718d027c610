// The walk holds up to two descriptors at a time and hands them over only
// when it reaches a name: every other way out must leave none open, since
// the file services return at once on a failed walk.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "files/dos_file_walk_posix.h"
#include "support/in_temp_dir_test.h"
#include "support/temp_dir.h"

namespace {

constexpr uid_t kNobody = 65534;

int OpenDescriptors() {
  DIR* d = ::opendir("/proc/self/fd");
  if (d == nullptr) return -1;
  int count = 0;
  while (::readdir(d) != nullptr) ++count;
  ::closedir(d);
  return count;
}

class WalkDescriptorsTest : public InTempDirTest {
 protected:
  void SetUp() override {
    if (OpenDescriptors() < 0) GTEST_SKIP() << "no /proc/self/fd to count descriptors";
    dir_.Write("real/sub/file", "x");
    ASSERT_EQ(::symlink("real/sub", "C:"), 0);
    ASSERT_EQ(::symlink((dir_.path() + "/real").c_str(), "abs"), 0);
    ASSERT_EQ(::symlink("loop", "loop"), 0);
  }
};

TEST_F(WalkDescriptorsTest, NoneLeftOpenOnAnyEnd) {
  struct Case {
    const char* dos;
    LastLink last;
    int err;
  };
  const Case cases[] = {
      {"REAL\\SUB\\FILE", LastLink::kFollow, 0},
      {"C:\\FILE", LastLink::kFollow, 0},         // through a relative link
      {"ABS\\SUB\\FILE", LastLink::kFollow, 0},   // an absolute link restarts at the root
      {"C:", LastLink::kKeep, 0},                 // a link kept at the end
      {"REAL\\NEW.ASC", LastLink::kFollow, 0},    // missing last component
      {"REAL\\", LastLink::kFollow, 0},
      {"NODIR\\NEW.ASC", LastLink::kFollow, ENOTDIR},
      {"REAL\\SUB\\FILE\\X", LastLink::kFollow, ENOTDIR},
      {"LOOP", LastLink::kFollow, ELOOP},
      {"C:\\LOOP\\X", LastLink::kFollow, ENOTDIR},
  };
  const int before = OpenDescriptors();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dos);
    WalkedName w;
    ASSERT_EQ(WalkDosName(c.dos, c.last, w), c.err);
    if (c.err != 0) {
      EXPECT_EQ(w.dir_fd, -1);
      EXPECT_EQ(w.fd, -1);
    }
    CloseWalked(w);
    EXPECT_EQ(OpenDescriptors(), before);
  }
}

TEST_F(WalkDescriptorsTest, NoneLeftOpenWhenALinkIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a link and a file to another user";
  ASSERT_EQ(::symlink("real", "folder"), 0);
  ASSERT_EQ(::lchown("folder", kNobody, kNobody), 0);
  dir_.Write("theirs", "secret");
  ASSERT_EQ(::link("theirs", "linked"), 0);
  ASSERT_EQ(::chown("theirs", kNobody, kNobody), 0);
  const int before = OpenDescriptors();
  for (const char* dos : {"FOLDER\\SUB\\FILE", "C:\\..\\..\\FOLDER\\NEW.ASC", "LINKED"}) {
    SCOPED_TRACE(dos);
    WalkedName w;
    ASSERT_EQ(WalkDosName(dos, LastLink::kFollow, w), EACCES);
    EXPECT_EQ(w.dir_fd, -1);
    EXPECT_EQ(w.fd, -1);
    EXPECT_EQ(OpenDescriptors(), before);
  }
}

// A name swapped for another file after the walk is refused with EACCES,
// the descriptor opened on the new file closed without touching errno.
TEST_F(WalkDescriptorsTest, OpenOfASwappedNameIsRefusedAndClosed) {
  WalkedName w;
  ASSERT_EQ(WalkDosName("REAL\\SUB\\FILE", LastLink::kFollow, w), 0);
  dir_.Write("other", "y");
  ASSERT_EQ(::rename("other", "real/sub/file"), 0);
  const int before = OpenDescriptors();
  errno = 0;
  EXPECT_EQ(OpenWalked(w, O_RDONLY), -1);
  EXPECT_EQ(errno, EACCES);
  EXPECT_EQ(OpenDescriptors(), before);
  CloseWalked(w);
}

}  // namespace
