/*
 * Checks where the walk from a DOS name ends and which links it agrees to follow. Most tests turn
 * a walk into a short text through one helper and compare it with the path and kind of object
 * expected, or with an errno. Links are made on the host first and some are given to other users,
 * which takes root. The later tests also go through the file services, where a refused link shows
 * as DOS error 5.
 */
#include "files/dos_file_walk_posix.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "files/dos_file.h"
#include "support/child_process.h"
#include "support/in_temp_dir_test.h"
#include "support/temp_dir.h"

namespace {

constexpr uid_t kNobody = 65534;

class WalkTest : public InTempDirTest {
 protected:
  // The walk's errno, and what it reached as "dir_path + name" with the
  // kind of object ("-" missing, "f" file, "d" folder, "l" a kept link).
  std::string Walk(const std::string& dos, LastLink last = LastLink::kFollow) {
    // A failed walk leaves both descriptors at -1, so the early return has nothing to close. The
    // status is looked at only when fd is open, as it is filled in only for an object that exists.
    WalkedName w;
    int err = WalkDosName(dos, last, w);
    if (err != 0) return "errno " + std::to_string(err);
    std::string kind = w.fd < 0                    ? "-"
                       : S_ISREG(w.st.st_mode)     ? "f"
                       : S_ISDIR(w.st.st_mode)     ? "d"
                       : S_ISLNK(w.st.st_mode)     ? "l"
                                                   : "?";
    std::string reached = w.dir_path + w.name + " " + kind;
    CloseWalked(w);
    return reached;
  }
  // A link the test makes, then gives to nobody (the link, not its target).
  void ForeignLink(const std::string& target, const std::string& name) {
    // These ASSERTs leave only the helper. lchown changes the link itself, where chown would
    // follow it and give the target away.
    ASSERT_EQ(::symlink(target.c_str(), name.c_str()), 0);
    ASSERT_EQ(::lchown(name.c_str(), kNobody, kNobody), 0);
  }
};

TEST_F(WalkTest, PlainNamesCaseBlindAndMissingParts) {
  dir_.Write("data/users.dat", "u");
  EXPECT_EQ(Walk("DATA\\USERS.DAT"), "data/users.dat f");
  EXPECT_EQ(Walk("data/./users.dat"), "data/users.dat f");
  // A name found on disk comes back in the disk's spelling, as in the line above; a missing one
  // keeps the spelling it was asked for.
  EXPECT_EQ(Walk("DATA\\NEW.ASC"), "data/NEW.ASC -");
  EXPECT_EQ(Walk("NODIR\\NEW.ASC"), "errno " + std::to_string(ENOTDIR));
  EXPECT_EQ(Walk("DATA\\USERS.DAT\\X"), "errno " + std::to_string(ENOTDIR));
  // A separator at the end makes "." the final name, so the folder itself is reached.
  EXPECT_EQ(Walk("DATA\\"), "data/. d");
  EXPECT_EQ(Walk(""), "errno " + std::to_string(ENOENT));
}

TEST_F(WalkTest, OwnLinksAreFollowedTheirTextTakenAsWritten) {
  dir_.Write("real/sub/file", "x");
  // The drive is walked as an ordinary first component, so a link called "C:" can stand for it.
  ASSERT_EQ(::symlink("real/sub", "C:"), 0);
  ASSERT_EQ(::symlink("sub/file", "real/exact"), 0);
  // Link text gets no case-blind lookup: "sub/FILE" does not find "sub/file", and the walk ends at
  // a missing name.
  ASSERT_EQ(::symlink("sub/FILE", "real/wrongcase"), 0);
  ASSERT_EQ(::symlink((dir_.path() + "/real").c_str(), "abs"), 0);
  ASSERT_EQ(::symlink("loop", "loop"), 0);
  EXPECT_EQ(Walk("C:\\FILE"), "real/sub/file f");
  EXPECT_EQ(Walk("c:\\file"), "real/sub/file f");
  EXPECT_EQ(Walk("REAL\\EXACT"), "real/sub/file f");
  EXPECT_EQ(Walk("REAL\\WRONGCASE"), "real/sub/FILE -");  // a dangling link names its target
  // An absolute link restarts at the root, so the path reached is absolute too, while the relative
  // links above give relative ones.
  EXPECT_EQ(Walk("ABS\\SUB\\FILE"), dir_.path() + "/real/sub/file f");
  EXPECT_EQ(Walk("REAL\\EXACT", LastLink::kKeep), "real/exact l");
  EXPECT_EQ(Walk("LOOP"), "errno " + std::to_string(ELOOP));
}

TEST_F(WalkTest, AnotherUsersLinkIsRefusedAnywhere) {
  FileFailure failure;
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a link to another user";
  dir_.Write("real/file", "secret");
  ForeignLink("real", "folder");
  ForeignLink("real/file", "name");
  ForeignLink("real/missing", "dangling");
  const std::string refused = "errno " + std::to_string(EACCES);
  EXPECT_EQ(Walk("FOLDER\\FILE"), refused);
  EXPECT_EQ(Walk("folder\\NEW.ASC"), refused);
  EXPECT_EQ(Walk("NAME"), refused);
  EXPECT_EQ(Walk("DANGLING"), refused);
  // Removing the link itself does not go through it.
  EXPECT_EQ(Walk("NAME", LastLink::kKeep), "name l");
  // kKeep spares only the last component; FOLDER is on the way and would have to be followed.
  EXPECT_EQ(Walk("FOLDER\\FILE", LastLink::kKeep), refused);

  // The same for every file service.
  DosFile f;
  EXPECT_EQ(OpenRecordFile("NAME", f), 5);
  EXPECT_EQ(OpenTextFile("FOLDER\\FILE", f), 5);
  OutputFile out;
  EXPECT_EQ(CreateOutput("NAME", out), 5);
  // Following this link would create real/missing, which the listing at the end would show.
  EXPECT_EQ(CreateOutput("DANGLING", out), 5);
  EXPECT_EQ(CreateOutput("FOLDER\\NEW.ASC", out), 5);
  EXPECT_EQ(DeleteFile("FOLDER\\FILE", failure), 5);
  EXPECT_EQ(dir_.Read("real/file"), "secret");
  EXPECT_EQ(DirectoryEntries(dir_.File("real")), std::vector<std::string>{"file"});
}

TEST_F(WalkTest, LinksOfTheRunningUserAndOfRootServeAnOrdinaryUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to become nobody";
  // The child runs as nobody and has to pass through this folder to reach any of the links.
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
  dir_.Write("real/file", "x");
  ForeignLink("real/file", "own");      // nobody's own link
  // Made while the test runs as root, so it belongs to root without a change of owner.
  ASSERT_EQ(::symlink("real/file", "roots"), 0);
  ASSERT_EQ(::symlink("real/file", "daemons"), 0);
  ASSERT_EQ(::lchown("daemons", 1, 1), 0);  // a third user's
  auto [status, out] = RunInChild([] {
    if (::setresgid(kNobody, kNobody, kNobody) != 0 || ::setresuid(kNobody, kNobody, kNobody) != 0)
      return 200;
    DosFile f;
    int own = OpenTextFile("OWN", f);
    if (own == 0) CloseFile(f);
    int roots = OpenTextFile("ROOTS", f);
    if (roots == 0) CloseFile(f);
    int daemons = OpenTextFile("DAEMONS", f);
    // One exit status carries three codes. If nobody's own link were refused too, 505 would arrive
    // as 249, since a status keeps eight bits; if root's were, 55. Neither is taken for the
    // expected 5.
    return own * 100 + roots * 10 + daemons;  // 0, 0, 5
  });
  if (status == 200) GTEST_SKIP() << "cannot become nobody";
  EXPECT_EQ(status, 5);
}

}  // namespace
