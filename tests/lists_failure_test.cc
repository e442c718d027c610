// The lists' fatal failures end to end: the fatal error line with the DOS
// code, and bulletins that stay as they were.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "lists_fixture.h"

namespace {

// Files of the run directory (not the folders), so a stray temporary
// bulletin shows.
std::string RunDirFiles(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    if (e.is_regular_file()) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  std::string listing;
  for (const std::string& n : names) listing += n + " ";
  return listing;
}

// The line on standard error after a fatal step: the step, the DOS name,
// the absolute host path and the reason.
std::string ReasonLine(const TempDir& dir, const std::string& step, const std::string& dos_name,
                       const std::string& host_name, const std::string& reason) {
  return "zarn_top: cannot " + step + " " + dos_name + " (" + dir.path() + "/" + host_name +
         "): " + reason + "\n";
}

TEST(ListsFailure, UserFileProblemsAreFatalBeforeAnyOutput) {
  struct Case {
    const char* what;
    int code;
    void (*prepare)(ListsInstallation&);
    const char* step;
    const char* dos_name;
    const char* host_name;
    const char* reason;
  };
  const Case cases[] = {
      {"USERS.DAT missing", 2,
       [](ListsInstallation& i) { std::filesystem::remove(i.dir.File("DATA/USERS.DAT")); },
       "open", "DATA\\USERS.DAT", "DATA/USERS.DAT", "file not found (error 2)"},
      {"DataPath names no directory", 3,
       [](ListsInstallation& i) { i.dir.Write("SYS/QUORVA.DAT", SystemRecBytes("NODATA\\")); },
       "open", "NODATA\\USERS.DAT", "NODATA/USERS.DAT", "path not found (error 3)"},
      {"DataPath without closing backslash", 2,
       [](ListsInstallation& i) { i.dir.Write("SYS/QUORVA.DAT", SystemRecBytes("DATA")); },
       "open", "DATAUSERS.DAT", "DATAUSERS.DAT", "file not found (error 2)"},
      {"391 bytes: one record, then a remnant", 100,
       [](ListsInstallation& i) {
         i.dir.Write("DATA/USERS.DAT", UsersBytes({{.name = "A", .calls = 1}}) + "x");
       },
       "read", "DATA\\USERS.DAT", "DATA/USERS.DAT", "damaged record at byte 390 (error 100)"},
  };
  for (const Case& c : cases) {
    ListsInstallation inst;
    inst.WriteTemplates("CALL", "", "|U1", "");
    inst.dir.Write("TOPCALL.ASC", "old bulletin");
    c.prepare(inst);
    ProgramResult r = inst.Run({"-TOPCALL", "-TOPPOST"});
    EXPECT_EQ(r.status, c.code) << c.what;
    EXPECT_TRUE(IsRunErrorLine(r.out, c.code)) << c.what << ": " << r.out;
    // The progress line stands, then what failed; no later list is built.
    EXPECT_EQ(AfterBanner(r.err),
              kCallersLine + ReasonLine(inst.dir, c.step, c.dos_name, c.host_name, c.reason))
        << c.what;
    EXPECT_EQ(inst.dir.Read("TOPCALL.ASC"), "old bulletin") << c.what;
    EXPECT_EQ(RunDirFiles(inst.dir), "TOPCALL.ASC ZARN_TOP.CFG ") << c.what;
  }
}

TEST(ListsFailure, OutputInMissingDirectory) {
  ListsInstallation inst;
  inst.config.OutCallers.Assign("NODIR\\TOPCALL");
  inst.WriteConfig();
  inst.WriteTemplates("CALL", "", "|U1", "");
  ProgramResult r = inst.Run({"-TOPCALL"});
  EXPECT_EQ(r.status, 3);
  EXPECT_TRUE(IsRunErrorLine(r.out, 3)) << r.out;
  EXPECT_EQ(AfterBanner(r.err), "Creating Top 10 Callers     : NODIR\\TOPCALL.ASC/ANS\n" +
                                    ReasonLine(inst.dir, "create", "NODIR\\TOPCALL.ASC",
                                               "NODIR/TOPCALL.ASC", "path not found (error 3)"));
}

TEST(ListsFailure, ReadOnlyBulletinStaysAndStopsTheRun) {
  // -TOPCALL -TOPPOST -TOPUL with TOPPOST.ASC read-only: the callers'
  // files are written, the posters' old file stays, the uploaders' list
  // never starts.
  ListsInstallation inst;
  inst.WriteUsers({{.name = "A", .calls = 1, .posts = 2, .uploads = 3}});
  for (const char* key : {"CALL", "POST", "UL"}) inst.WriteTemplates(key, "", "|U1", "");
  inst.dir.Write("TOPPOST.ASC", "old posters");
  if (!MakeImmutable(inst.dir.File("TOPPOST.ASC")))
    GTEST_SKIP() << "needs root and chattr +i to make a bulletin read-only";
  ProgramResult r = inst.Run({"-TOPCALL", "-TOPPOST", "-TOPUL"});
  EXPECT_EQ(r.status, 5);
  EXPECT_TRUE(IsRunErrorLine(r.out, 5)) << r.out;
  EXPECT_EQ(AfterBanner(r.err),
            std::string(kCallersLine) + "Creating Top 10 Posters     : TOPPOST.ASC/ANS\n" +
                ReasonLine(inst.dir, "create", "TOPPOST.ASC", "TOPPOST.ASC",
                           "access denied (error 5)"));
  EXPECT_EQ(inst.dir.Read("TOPPOST.ASC"), "old posters");
  EXPECT_EQ(inst.dir.Read("TOPCALL.ANS").substr(0, 1), "A");
  EXPECT_EQ(RunDirFiles(inst.dir), "TOPCALL.ANS TOPCALL.ASC TOPPOST.ASC ZARN_TOP.CFG ");
}

TEST(ListsFailure, FullDiskKeepsThePreviousBulletin) {
  ListsInstallation inst;
  const std::string full = inst.dir.File("FULL");
  std::filesystem::create_directories(full);
  if (!RunningAsRoot() ||
      Shell("mount -t tmpfs -o size=64k zarn_full '" + full + "' 2>/dev/null") != 0)
    GTEST_SKIP() << "needs root and a tmpfs mount for a full disk";
  struct Unmount {
    std::string path;
    ~Unmount() { Shell("umount '" + path + "' 2>/dev/null"); }
  } unmount{full};
  inst.dir.Write("FULL/TOPCALL.ASC", "previous bulletin");
  inst.config.OutCallers.Assign("FULL\\TOPCALL");
  inst.WriteConfig();
  inst.WriteUsers({{.name = "A", .calls = 1}});
  inst.WriteTemplates("CALL", "", std::string(200 * 1024, 'x') + "|U1", "");
  ProgramResult r = inst.Run({"-TOPCALL"});
  EXPECT_EQ(r.status, 101);
  EXPECT_TRUE(IsRunErrorLine(r.out, 101)) << r.out;
  EXPECT_EQ(inst.dir.Read("FULL/TOPCALL.ASC"), "previous bulletin");
  std::size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(full)) files += !e.is_directory();
  EXPECT_EQ(files, 1u) << "the temporary file is gone";
}

TEST(ListsFailure, UnopenableTemplateAndExclusionFileAreFatal) {
  // Only a template or EXCLUDE.DAT that is not there counts as absent: a
  // directory in its place cannot be opened as a file, which is fatal
  // with 5, and the previous bulletin stays.
  for (const char* dir : {"EXCLUDE.DAT", "TPL/CALL_HDR.ASC"}) {
    ListsInstallation inst;
    inst.WriteUsers({{.name = "A", .calls = 1}});
    inst.dir.Write("TOPCALL.ASC", "old bulletin");
    std::filesystem::create_directories(inst.dir.File(dir));
    inst.WriteTemplate("CALL_MID.ASC", "|U1");
    ProgramResult r = inst.Run({"-TOPCALL"});
    EXPECT_EQ(r.status, 5) << dir << ": " << r.out;
    EXPECT_TRUE(IsRunErrorLine(r.out, 5)) << dir << ": " << r.out;
    EXPECT_EQ(inst.dir.Read("TOPCALL.ASC"), "old bulletin") << dir;
  }
}

// /proc/self/mem opens like a file and fails every read at offset 0 with
// EIO: a text file that breaks after a successful open.
bool ProcMemFailsReads() {
  int fd = ::open("/proc/self/mem", O_RDONLY);
  if (fd < 0) return false;
  char b;
  bool eio = ::read(fd, &b, 1) < 0 && errno == EIO;
  ::close(fd);
  return eio;
}

TEST(ListsFailure, ReadErrorAfterTheOpenIsFatalAndKeepsTheBulletin) {
  if (!ProcMemFailsReads()) GTEST_SKIP() << "needs /proc/self/mem failing reads with EIO";
  for (const std::string broken : {"EXCLUDE.DAT", "TPL/CALL_HDR.ASC", "TPL/CALL_MID.ASC"}) {
    ListsInstallation inst;
    inst.WriteOneCaller();
    inst.dir.Write("TOPCALL.ASC", "old bulletin");
    std::filesystem::remove(inst.dir.File(broken));
    std::filesystem::create_symlink("/proc/self/mem", inst.dir.File(broken));
    ProgramResult r = inst.Run({"-TOPCALL", "-TOPPOST"});
    EXPECT_EQ(r.status, 161) << broken;  // EIO on a read
    EXPECT_TRUE(IsRunErrorLine(r.out, 161)) << broken << ": " << r.out;
    std::string dos_name = broken;
    std::replace(dos_name.begin(), dos_name.end(), '/', '\\');
    EXPECT_EQ(AfterBanner(r.err),
              kCallersLine + ReasonLine(inst.dir, "read", dos_name, broken, "read fault (error 161)"))
        << broken;
    EXPECT_EQ(inst.dir.Read("TOPCALL.ASC"), "old bulletin") << broken;
    std::filesystem::remove(inst.dir.File(broken));
    EXPECT_EQ(RunDirFiles(inst.dir), "TOPCALL.ASC ZARN_TOP.CFG ") << broken;
  }
}

}  // namespace
