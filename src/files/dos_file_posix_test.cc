/*
 * Runs the DOS file services against real files in the fixture's folder, which is also the current
 * directory, so relative DOS names reach what dir_ wrote. The tests compare return codes with DOS
 * error numbers, and look at the descriptor itself or at the folder where a code alone proves too
 * little.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "files/dos_file.h"
#include "files/posix_handle.h"
#include "support/in_temp_dir_test.h"
#include "support/temp_dir.h"

namespace {

class DosFileTest : public InTempDirTest {};

// A DOS name and the error number opening it gives.
struct OpenFailure {
  const char* dos;
  int code;
};

TEST_F(DosFileTest, OpenFailuresGiveDosNumbers) {
  dir_.Write("DATA/USERS.DAT", "u");
  const OpenFailure cases[] = {
      {"DATA\\NONE.DAT", 2},
      {"NONE\\USERS.DAT", 3},
      {"C:\\USERS.DAT", 3},        // no drive folder
      {"DATA", 5},                 // a directory
      {"DATA\\", 5},
      {"DATA\\USERS.DAT\\X", 3},   // a file used as a folder
  };
  for (const OpenFailure& c : cases) {
    // A fresh DosFile for each name, so a handle found open can only come from this name's two
    // failed opens.
    DosFile f;
    EXPECT_EQ(OpenRecordFile(c.dos, f), c.code) << c.dos;
    EXPECT_FALSE(IsOpen(f.handle));
    EXPECT_EQ(OpenTextFile(c.dos, f), c.code) << c.dos;
    EXPECT_FALSE(IsOpen(f.handle));
  }
}

TEST_F(DosFileTest, RecordFileOpensForReadingOnlyAndBlocking) {
  dir_.Write("quorva.dat", "abc");
  DosFile f;
  ASSERT_EQ(OpenRecordFile("QUORVA.DAT", f), 0);
  // The access mode is a field, not a bit: O_RDONLY is 0 on Linux, so it has to be masked with
  // O_ACCMODE and compared. Close-on-exec belongs to the descriptor, hence the separate F_GETFD
  // below.
  int mode = ::fcntl(FdOf(f.handle), F_GETFL);
  EXPECT_EQ(mode & O_ACCMODE, O_RDONLY);
  EXPECT_EQ(mode & O_NONBLOCK, 0);  // opened without waiting, then cleared
  EXPECT_NE(::fcntl(FdOf(f.handle), F_GETFD) & FD_CLOEXEC, 0);
  EXPECT_EQ(CloseFile(f), 0);
  EXPECT_EQ(dir_.Read("quorva.dat"), "abc");  // not emptied
}

// Positioned reads leave the position alone; reads from the position get
// the whole count, then the short rest at the end, then nothing.
TEST_F(DosFileTest, ReadsAtOffsetsThenInOrder) {
  dir_.Write("USERS.DAT", "0123456789");
  DosFile f;
  ASSERT_EQ(OpenTextFile("USERS.DAT", f), 0);
  char buf[8];
  // The order matters: five positioned reads come first, and the sixth case still gets "012345"
  // from position 0.
  struct Case {
    bool at_offset;
    std::uint64_t offset;
    std::size_t count;
    const char* bytes;
  } cases[] = {{true, 4, 3, "456"}, {true, 7, 8, "789"}, {true, 10, 4, ""},
               {true, 1000, 4, ""}, {true, 0, 2, "01"},   {false, 0, 6, "012345"},
               {false, 0, 6, "6789"}, {false, 0, 6, ""}};
  for (const Case& c : cases) {
    // No case yields 99, so a count left unset shows up.
    std::size_t got = 99;
    ASSERT_EQ(c.at_offset ? ReadFileAt(f, c.offset, buf, c.count, got) : ReadFile(f, buf, c.count, got), 0)
        << c.offset;
    EXPECT_EQ(std::string(buf, got), c.bytes) << c.at_offset << " " << c.offset;
  }
  EXPECT_EQ(CloseFile(f), 0);
}

TEST_F(DosFileTest, ReadFailsOnABrokenDescriptor) {
  DosFile f;
  // POSIX hands out the lowest free number, so a test with few open files never reaches 1000.
  f.handle = HostHandleOf(1000);  // not open
  char buf[4];
  std::size_t got = 0;
  EXPECT_EQ(ReadFile(f, buf, 4, got), 162);
  EXPECT_EQ(ReadFileAt(f, 0, buf, 4, got), 162);
  EXPECT_EQ(CloseFile(f), 162);
}

TEST_F(DosFileTest, DeleteByDosName) {
  FileFailure failure;
  dir_.Write("out/topcall.asc", "x");
  EXPECT_EQ(DeleteFile("OUT\\TOPCALL.ASC", failure), 0);
  EXPECT_FALSE(dir_.Exists("out/topcall.asc"));
  // The folder outlives its file, so the second delete gives 2 and not 3.
  EXPECT_EQ(DeleteFile("OUT\\TOPCALL.ASC", failure), 2);
  EXPECT_EQ(DeleteFile("NONE\\TOPCALL.ASC", failure), 3);
  EXPECT_EQ(DeleteFile("OUT", failure), 5);
}

TEST_F(DosFileTest, CurrentDirectoryIsTheHostsForm) {
  char buf[4096];
  ASSERT_NE(::getcwd(buf, sizeof buf), nullptr);
  EXPECT_EQ(CurrentDirectory(), buf);
  // Only the root directory ends in a slash.
  EXPECT_EQ(CurrentDirectory().back() == '/', std::strcmp(buf, "/") == 0);
}

}  // namespace
