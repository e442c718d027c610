// The DOS file services on Windows: Windows error numbers as DOS numbers,
// deny-none opens, the replace through a temporary file, and the current
// directory as the default template directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "files/dos_file.h"
#include "files/dos_file_output_host.h"
#include "files/win32_handle.h"
#include "support/temp_dir.h"

namespace {

TEST(DosErrorForWindows, NumbersDosKnewPassAndTheRestAreMapped) {
  struct Row {
    DWORD err;
    FileOp op;
    int dos;
  } rows[] = {
      {ERROR_FILE_NOT_FOUND, FileOp::kOpen, 2},
      {ERROR_PATH_NOT_FOUND, FileOp::kOpen, 3},
      {ERROR_TOO_MANY_OPEN_FILES, FileOp::kOpen, 4},
      {ERROR_ACCESS_DENIED, FileOp::kCreate, 5},
      {ERROR_SHARING_VIOLATION, FileOp::kOpen, 32},
      {ERROR_DISK_FULL, FileOp::kWrite, 101},
      {ERROR_HANDLE_DISK_FULL, FileOp::kWrite, 101},
      {ERROR_DISK_FULL, FileOp::kClose, 101},
      {ERROR_DISK_FULL, FileOp::kCreate, 162},
      {ERROR_WRITE_PROTECT, FileOp::kWrite, 150},
      {ERROR_NOT_READY, FileOp::kOpen, 152},
      {ERROR_WRITE_FAULT, FileOp::kWrite, 160},
      {ERROR_READ_FAULT, FileOp::kRead, 161},
      {ERROR_GEN_FAILURE, FileOp::kRead, 162},
      {ERROR_INVALID_NAME, FileOp::kOpen, 3},
      {ERROR_DIRECTORY, FileOp::kOpen, 3},
      {ERROR_IO_DEVICE, FileOp::kRead, 161},
      {ERROR_IO_DEVICE, FileOp::kWrite, 160},
      {ERROR_NO_MEDIA_IN_DRIVE, FileOp::kOpen, 152},
      {ERROR_INVALID_FUNCTION, FileOp::kRead, 1},
      {ERROR_ALREADY_EXISTS, FileOp::kCreate, 162},
  };
  for (const Row& r : rows)
    EXPECT_EQ(DosErrorFor(HostError{static_cast<int>(r.err)}, r.op, std::string()), r.dos) << "error " << r.err;
}

// The output half's own failures get the numbers their Windows error gives.
TEST(DosErrorForWindows, OutputFaultsAreNumberedAsTheirWindowsError) {
  struct Row {
    OutputFault fault;
    int dos;
  } rows[] = {
      {OutputFault::kNotOpen, 6},      // ERROR_INVALID_HANDLE
      {OutputFault::kTooManyOpen, 4},  // ERROR_TOO_MANY_OPEN_FILES
      {OutputFault::kNameTooLong, 3},  // ERROR_FILENAME_EXCED_RANGE
      {OutputFault::kNamesTaken, 80},  // ERROR_FILE_EXISTS
  };
  for (const Row& r : rows)
    EXPECT_EQ(DosErrorFor(r.fault, std::string()), r.dos) << static_cast<int>(r.fault);
}

class WindowsFiles : public ::testing::Test {
 protected:
  // DOS names with backslashes, as the configuration holds them.
  std::string Dos(const std::string& name) {
    std::string path = dir_.path() + "\\" + name;
    for (char& c : path) {
      if (c == '/') c = '\\';
    }
    return path;
  }
  TempDir dir_;
};

TEST_F(WindowsFiles, OpenErrorsAreDosNumbers) {
  dir_.Write("SUB/USERS.DAT", "x");
  DosFile file;
  EXPECT_EQ(OpenRecordFile(Dos("SUB\\MISSING.DAT"), file), 2);
  EXPECT_EQ(OpenRecordFile(Dos("NODIR\\USERS.DAT"), file), 3);
  EXPECT_EQ(OpenTextFile(Dos("SUB"), file), 5);
  EXPECT_FALSE(IsOpen(file.handle));
  // Names are case-blind, as on DOS.
  ASSERT_EQ(OpenTextFile(Dos("sub\\users.dat"), file), 0);
  EXPECT_EQ(CloseFile(file), 0);
}

TEST_F(WindowsFiles, RecordFileOpensForReadingDenyNoneBesideTheBbs) {
  dir_.Write("USERS.DAT", "abcdef");
  // The BBS has the file open for reading and writing, sharing both.
  HANDLE bbs = CreateFileA(Dos("USERS.DAT").c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(bbs, INVALID_HANDLE_VALUE);
  DosFile file;
  ASSERT_EQ(OpenRecordFile(Dos("USERS.DAT"), file), 0);
  char buf[8];
  std::size_t got = 0;
  EXPECT_EQ(ReadFile(file, buf, sizeof buf, got), 0);
  EXPECT_EQ(std::string(buf, got), "abcdef");
  EXPECT_EQ(CloseFile(file), 0);
  CloseHandle(bbs);

  // A read-only file is read as usual: record files are only read.
  ASSERT_TRUE(SetFileAttributesA(Dos("USERS.DAT").c_str(), FILE_ATTRIBUTE_READONLY));
  ASSERT_EQ(OpenRecordFile(Dos("USERS.DAT"), file), 0);
  EXPECT_EQ(ReadFile(file, buf, sizeof buf, got), 0);
  EXPECT_EQ(std::string(buf, got), "abcdef");
  EXPECT_EQ(CloseFile(file), 0);
  SetFileAttributesA(Dos("USERS.DAT").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(WindowsFiles, OutputReplacesOnlyWhenCommitted) {
  dir_.Write("TOPCALL.ANS", "old");
  OutputFile out;
  ASSERT_EQ(CreateOutput(Dos("TOPCALL.ANS"), out), 0);
  ASSERT_EQ(WriteOutput(out, "new bytes\r\n", 11), 0);
  EXPECT_EQ(dir_.Read("TOPCALL.ANS"), "old");  // the BBS still shows the old one
  ASSERT_EQ(CommitOutput(out), 0);
  EXPECT_EQ(dir_.Read("TOPCALL.ANS"), "new bytes\r\n");

  ASSERT_EQ(CreateOutput(Dos("TOPCALL.ANS"), out), 0);
  ASSERT_EQ(WriteOutput(out, "half", 4), 0);
  AbandonOutput(out);
  EXPECT_EQ(dir_.Read("TOPCALL.ANS"), "new bytes\r\n");

  // Nothing but the bulletin is left in the directory.
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir_.path())) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 1);

  ASSERT_EQ(CreateOutput(Dos("TOPPOST.ASC"), out), 0);  // a new file
  ASSERT_EQ(CommitOutput(out), 0);
  EXPECT_TRUE(dir_.Exists("TOPPOST.ASC"));
  EXPECT_EQ(CreateOutput(Dos("NODIR\\TOPDL.ASC"), out), 3);
}

TEST_F(WindowsFiles, ALiveTemporaryOutlivesTheNextCleanupAStaleOneDoesNot) {
  // A temporary of the pattern that no run holds is removed by the next
  // output of that name; that output's own temporary, held while it
  // lives, survives the cleanup of a second one, and both commit.
  const std::string stale = ".TOPCALL.ASC.zarn1-0123456789abcdef.tmp";
  dir_.Write(stale, "stale");
  OutputFile first, second;
  ASSERT_EQ(CreateOutput(Dos("TOPCALL.ASC"), first), 0);
  EXPECT_FALSE(dir_.Exists(stale));
  ASSERT_EQ(CreateOutput(Dos("TOPCALL.ASC"), second), 0);
  ASSERT_EQ(WriteOutput(first, "first", 5), 0);
  ASSERT_EQ(CommitOutput(first), 0);
  EXPECT_EQ(dir_.Read("TOPCALL.ASC"), "first");
  ASSERT_EQ(WriteOutput(second, "second", 6), 0);
  ASSERT_EQ(CommitOutput(second), 0);
  EXPECT_EQ(dir_.Read("TOPCALL.ASC"), "second");
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir_.path())) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 1);
}

TEST_F(WindowsFiles, ReadOnlyBulletinRefusedWith5AndKept) {
  FileFailure failure;
  dir_.Write("TOPUL.ASC", "kept");
  ASSERT_TRUE(SetFileAttributesA(Dos("TOPUL.ASC").c_str(), FILE_ATTRIBUTE_READONLY));
  OutputFile out;
  EXPECT_EQ(CreateOutput(Dos("TOPUL.ASC"), out), 5);
  EXPECT_EQ(DeleteFile(Dos("TOPUL.ASC"), failure), 5);
  SetFileAttributesA(Dos("TOPUL.ASC").c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(dir_.Read("TOPUL.ASC"), "kept");
  EXPECT_EQ(DeleteFile(Dos("TOPUL.ASC"), failure), 0);
  EXPECT_EQ(DeleteFile(Dos("TOPUL.ASC"), failure), 2);
  EXPECT_EQ(DeleteFile(Dos("NODIR\\TOPUL.ASC"), failure), 3);
}

TEST_F(WindowsFiles, CurrentDirectoryInDosForm) {
  ScopedChdir in(dir_.path());
  EXPECT_EQ(CurrentDirectory(), Dos("").substr(0, Dos("").size() - 1));
  // The root of a drive has its separator already.
  ScopedChdir root("C:\\");
  EXPECT_EQ(CurrentDirectory(), "C:\\");
}

}  // namespace
