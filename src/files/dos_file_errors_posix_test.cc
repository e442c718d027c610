/*
 * Checks how both DosErrorFor overloads number POSIX errno values and output faults. An errno is
 * looked up by step first, then in the general table, and gives 162 when neither lists it. ENOENT
 * alone depends on the path, so its test builds real folders while the other tests pass a dummy
 * name.
 */
#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "files/dos_file.h"
#include "files/dos_file_output_host.h"
#include "support/temp_dir.h"

namespace {

// EIO shows the order of the lookup: open and read match a step exception and give 161, while
// create and write fall to the general row, 160. ENOSPC has exceptions for write and close only,
// so at create it ends as 162.
TEST(DosErrorFor, HostErrorsGiveTheirDosNumbers) {
  struct Case {
    int host_errno;
    FileOp op;
    int dos;
  } cases[] = {
      {ENOTDIR, FileOp::kOpen, 3},     {EACCES, FileOp::kOpen, 5},
      {EPERM, FileOp::kCreate, 5},     {EISDIR, FileOp::kOpen, 5},
      {EROFS, FileOp::kCreate, 5},     {EROFS, FileOp::kDelete, 5},
      {EMFILE, FileOp::kOpen, 4},      {ENFILE, FileOp::kCreate, 4},
      {ENOSPC, FileOp::kWrite, 101},   {EDQUOT, FileOp::kWrite, 101},
      {EFBIG, FileOp::kWrite, 101},
      {ENOSPC, FileOp::kClose, 101},   {ENOSPC, FileOp::kCreate, 162},
      {ENXIO, FileOp::kOpen, 152},     {ENODEV, FileOp::kRead, 152},
      {ENOMEDIUM, FileOp::kWrite, 152}, {EIO, FileOp::kWrite, 160},
      {EIO, FileOp::kCreate, 160},     {EIO, FileOp::kRead, 161},
      {EIO, FileOp::kOpen, 161},       {EBADF, FileOp::kRead, 162},
      {EINVAL, FileOp::kWrite, 162},   {ELOOP, FileOp::kOpen, 162},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DosErrorFor(HostError{c.host_errno}, c.op, "X"), c.dos)
        << "errno " << c.host_errno << " op " << static_cast<int>(c.op);
  }
}

TEST(DosErrorFor, FileNotFoundOrPathNotFoundByTheParentFolder) {
  TempDir dir;
  dir.Write("data/users.dat", "");
  struct Case {
    std::string path;
    int dos;
  } cases[] = {
      {dir.File("data/none.dat"), 2},
      {dir.File("none/users.dat"), 3},
      {dir.File("none/deeper/users.dat"), 3},
      {dir.File("data/users.dat/x"), 3},  // parent is a file
      {dir.File("data/"), 2},
  };
  for (const Case& c : cases) EXPECT_EQ(DosErrorFor(HostError{ENOENT}, FileOp::kOpen, c.path), c.dos) << c.path;

  // A name without a slash has "." as its parent, so the working directory decides these results.
  ScopedChdir cd(dir.path());
  EXPECT_EQ(DosErrorFor(HostError{ENOENT}, FileOp::kOpen, "none.dat"), 2);
  EXPECT_EQ(DosErrorFor(HostError{ENOENT}, FileOp::kCreate, "none/x.dat"), 3);
}

// The output half's own failures get the numbers their errno would give.
TEST(DosErrorFor, OutputFaultsAreNumberedAsTheirErrno) {
  struct Case {
    OutputFault fault;
    int dos;
  } cases[] = {
      {OutputFault::kNotOpen, 162},      // EBADF at the close
      {OutputFault::kTooManyOpen, 4},    // EMFILE
      {OutputFault::kNameTooLong, 162},  // ENAMETOOLONG
      {OutputFault::kNamesTaken, 162},   // EEXIST
  };
  for (const Case& c : cases)
    EXPECT_EQ(DosErrorFor(c.fault, "X"), c.dos) << static_cast<int>(c.fault);
}

}  // namespace
