// Files the program may not write, a full disk under the configuration
// screen's save, and the BBS's own files across every kind of run.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "faults_fixture.h"

namespace {

TEST(FaultsDisk, FullDiskWhileTheScreenSavesKeepsThePreviousConfig) {
  TempDir dir;
  SmallDisk disk(dir.File("disk"));
  if (!disk.ok()) GTEST_SKIP() << "needs root and a tmpfs mount for a full disk";
  const std::string old = ConfigBytes(FixtureConfig("BBS\\", "TPL\\"));
  dir.Write("disk/ZARN_TOP.CFG", old);
  disk.Fill();
  // The keys come from standard input: a colour edit, then Q saves.
  ProgramResult r = RunZarnTop(dir.File("disk"), {"-CONFIG"}, "2\r7Q");
  EXPECT_EQ(r.status, 101) << r.out;
  EXPECT_TRUE(IsRunErrorLine(r.out, 101)) << r.out;
  EXPECT_EQ(dir.Read("disk/ZARN_TOP.CFG"), old);
  EXPECT_EQ(Listing(dir.File("disk")), "ZARN_TOP.CFG fill ");
}

// Runs as nobody, the way a sysop without root privileges would.
const std::vector<std::string> kAsNobody = {"setpriv", "--reuid=nobody", "--regid=nogroup",
                                            "--clear-groups"};

TEST(FaultsAccess, FilesAnOrdinaryUserMayNotWrite) {
  if (!RunningAsRoot() || Shell("command -v setpriv >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "needs root and setpriv to run the program as another user";
  // The record files are only read, so read-only ones are read as usual;
  // what the run writes (the bulletin, a file in the run folder) is refused.
  struct Case {
    const char* what;
    std::string read_only;   // made 0444; "." is the run folder (0555)
    int status;
    std::string bulletin;    // TOPCALL.ASC afterwards
  };
  const Case cases[] = {
      {"ZARN_TOP.CFG: read, no first run", "ZARN_TOP.CFG", 0, Pad30("A")},
      {"QUORVA.DAT: read", "SYS/QUORVA.DAT", 0, Pad30("A")},
      {"USERS.DAT: read", "DATA/USERS.DAT", 0, Pad30("A")},
      {"an old bulletin", "TOPCALL.ASC", 5, "old bulletin"},
      {"the run folder", ".", 5, "old bulletin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ListsInstallation inst;
    inst.WriteOneCaller("", "");
    inst.dir.Write("TOPCALL.ASC", "old bulletin");
    const std::string cfg = inst.dir.Read("ZARN_TOP.CFG");
    // Everything readable by all and writable by the user, but the one.
    ASSERT_EQ(Shell("chown -R nobody:nogroup '" + inst.dir.path() + "' && chmod 0755 '" +
                    inst.dir.path() + "'"), 0);
    ASSERT_EQ(::chmod(inst.dir.File(c.read_only).c_str(), c.read_only == "." ? 0555 : 0444), 0);
    BbsFilesKept kept({inst.dir.File("SYS/QUORVA.DAT"), inst.dir.File("DATA/USERS.DAT")});
    ProgramResult r = RunZarnTop(inst.dir.path(), {"-TOPCALL"}, "", kAsNobody);
    kept.Check(c.what);
    ::chmod(inst.dir.path().c_str(), 0755);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    if (c.status == 0) {
      EXPECT_EQ(r.out, "");
    } else {
      EXPECT_TRUE(IsRunErrorLine(r.out, c.status)) << r.out;
    }
    EXPECT_EQ(AfterBanner(r.err),
              c.status == 0 ? kCallersLine
                            : kCallersLine + std::string("zarn_top: cannot create TOPCALL.ASC (") +
                                  inst.dir.path() + "/TOPCALL.ASC): access denied (error 5)\n");
    EXPECT_EQ(inst.dir.Read("ZARN_TOP.CFG"), cfg);
    EXPECT_EQ(inst.dir.Read("TOPCALL.ASC"), c.bulletin);
    EXPECT_EQ(Listing(inst.dir.path()), c.status == 0
                                            ? "DATA SYS TOPCALL.ANS TOPCALL.ASC TPL ZARN_TOP.CFG "
                                            : "DATA SYS TOPCALL.ASC TPL ZARN_TOP.CFG ");
  }
}

TEST(FaultsAccess, ReadOnlyBulletinsAreRefusedWhoeverRuns) {
  // Read-only is the owner's write permission, as DOS's read-only mark:
  // root, whom permissions do not stop, is refused such a bulletin too,
  // before anything is written.  A bulletin its owner may write is
  // replaced, and keeps its permission bits.
  struct Case {
    mode_t mode;
    int status;
  };
  const Case cases[] = {{0444, 5}, {0400, 5}, {0555, 5}, {0066, 5}, {0644, 0}, {0200, 0}};
  for (const Case& c : cases) {
    char mode[16];
    std::snprintf(mode, sizeof mode, "mode %04o", static_cast<unsigned>(c.mode));
    SCOPED_TRACE(mode);
    ListsInstallation inst;
    inst.WriteOneCaller("", "");
    inst.dir.Write("TOPCALL.ASC", "old bulletin");
    inst.dir.Write("TOPCALL.ANS", "old ans");
    ASSERT_EQ(::chmod(inst.dir.File("TOPCALL.ASC").c_str(), c.mode), 0);
    std::vector<std::string> untouched = {"ZARN_TOP.CFG"};
    if (c.status != 0) untouched = {"ZARN_TOP.CFG", "TOPCALL.ASC", "TOPCALL.ANS"};
    ProgramResult r = RunKeepingBbsFiles(inst, {"-TOPCALL"}, "", untouched);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    struct stat st;
    ASSERT_EQ(::stat(inst.dir.File("TOPCALL.ASC").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.mode);
    if (c.status == 0) {
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(inst.dir.Read("TOPCALL.ASC"), Pad30("A"));
    } else {
      EXPECT_TRUE(IsRunErrorLine(r.out, c.status)) << r.out;
      EXPECT_EQ(AfterBanner(r.err), kCallersLine + std::string("zarn_top: cannot create TOPCALL.ASC (") +
                                        inst.dir.path() + "/TOPCALL.ASC): access denied (error 5)\n");
    }
    EXPECT_EQ(Listing(inst.dir.path()), "DATA SYS TOPCALL.ANS TOPCALL.ASC TPL ZARN_TOP.CFG ");
  }
}

TEST(FaultsAccess, ImmutableRecordFilesAreReadAsUsual) {
  // Nothing writes ZARN_TOP.CFG through its loader, nor QUORVA.DAT or
  // USERS.DAT, so immutable copies serve a scheduled run; only the
  // screen's save of ZARN_TOP.CFG is refused, with 5 and the file kept.
  struct Case {
    const char* what;
    const char* immutable;
    std::vector<std::string> args;
    std::string input;
    int status;
  };
  const Case cases[] = {
      {"QUORVA.DAT", "SYS/QUORVA.DAT", {"-TOPCALL"}, "", 0},
      {"USERS.DAT", "DATA/USERS.DAT", {"-TOPCALL"}, "", 0},
      {"ZARN_TOP.CFG: no first-run screen", "ZARN_TOP.CFG", {"-TOPCALL"}, "", 0},
      {"ZARN_TOP.CFG: the screen's save", "ZARN_TOP.CFG", {"-CONFIG"}, "Q", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ListsInstallation inst;
    inst.WriteOneCaller();
    const std::string cfg = inst.dir.Read("ZARN_TOP.CFG");
    if (!MakeImmutable(inst.dir.File(c.immutable))) GTEST_SKIP() << "needs root and chattr +i";
    ProgramResult r = RunKeepingBbsFiles(inst, c.args, c.input, {"ZARN_TOP.CFG"});
    ClearImmutable(inst.dir.File(c.immutable));
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    if (c.status == 0) {
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(AfterBanner(r.err), kCallersLine);
      EXPECT_EQ(inst.dir.Read("TOPCALL.ASC"), "h" + Pad30("A") + "f");
    } else {
      EXPECT_TRUE(IsRunErrorLine(r.out, c.status)) << r.out;
    }
    EXPECT_EQ(inst.dir.Read("ZARN_TOP.CFG"), cfg);
    EXPECT_EQ(Listing(inst.dir.path()), c.status == 0
                                            ? "DATA SYS TOPCALL.ANS TOPCALL.ASC TPL ZARN_TOP.CFG "
                                            : "DATA SYS TPL ZARN_TOP.CFG ");
  }
}

TEST(FaultsAccess, ImmutableTextFilesAreStillRead) {
  // Templates and EXCLUDE.DAT are opened for reading only, so files that
  // may not be written are read as usual.
  ListsInstallation inst;
  inst.WriteUsers({{.name = "A", .calls = 1}, {.name = "B", .calls = 2}});
  inst.WriteTemplates("CALL", "h", "|U1", "f");
  inst.dir.Write("EXCLUDE.DAT", "b\r\n");
  const std::vector<std::string> files = {"EXCLUDE.DAT", "TPL/CALL_HDR.ASC", "TPL/CALL_MID.ASC",
                                          "TPL/CALL_FTR.ASC"};
  for (const std::string& f : files) {
    if (!MakeImmutable(inst.dir.File(f))) {
      for (const std::string& g : files) ClearImmutable(inst.dir.File(g));
      GTEST_SKIP() << "needs root and chattr +i";
    }
  }
  ProgramResult r = RunKeepingBbsFiles(inst, {"-TOPCALL"});
  for (const std::string& f : files) ClearImmutable(inst.dir.File(f));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(inst.dir.Read("TOPCALL.ASC"), "h" + Pad30("A") + "f");
}

TEST(FaultsBbsFiles, EveryKindOfRunLeavesThemAlone) {
  // QUORVA.DAT and USERS.DAT keep their bytes and modification times
  // whatever the run does: usage, all lists, the screen saved or broken
  // off, a list whose templates are missing, a cut record, a bulletin that
  // cannot be written.
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string input;
    std::function<void(ListsInstallation&)> prepare;
    int status;
  };
  const Case cases[] = {
      {"usage", {}, "", nullptr, 0},
      {"all lists", {"-ALL"}, "", nullptr, 0},
      {"each list twice", {"-TOPDL", "-TOPUL", "-TOPPOST", "-TOPCALL", "-ALL"}, "", nullptr, 0},
      {"screen saved", {"-CONFIG"}, "7Q", nullptr, 0},
      {"screen broken off", {"-CONFIG"}, "7", nullptr, 255},
      {"first run", {"-ALL"}, "Q",
       [](ListsInstallation& i) { std::filesystem::remove(i.dir.File("ZARN_TOP.CFG")); }, 0},
      {"no templates", {"-ALL"}, "",
       [](ListsInstallation& i) {
         std::filesystem::remove_all(i.dir.File("TPL"));
         std::filesystem::create_directory(i.dir.File("TPL"));
       },
       0},
      {"template folder moved", {"-ALL"}, "",
       [](ListsInstallation& i) { std::filesystem::rename(i.dir.File("TPL"), i.dir.File("OLD")); },
       3},
      {"excluded users", {"-ALL"}, "",
       [](ListsInstallation& i) { i.dir.Write("EXCLUDE.DAT", "a\r\nb\r\n"); }, 0},
      {"a cut record", {"-ALL"}, "",
       [](ListsInstallation& i) { i.dir.Write("DATA/USERS.DAT", UsersBytes({{.name = "A"}}) + "cut"); }, 100},
      {"bulletin folder missing", {"-ALL"}, "",
       [](ListsInstallation& i) {
         i.config.OutCallers.Assign("NODIR\\TOPCALL");
         i.WriteConfig();
       },
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ListsInstallation inst;
    inst.WriteUsers({{.name = "A", .calls = 1, .posts = 2}, {.name = "B", .uploads = 3, .downloads = 4}});
    for (const char* key : {"CALL", "POST", "UL", "DL"}) inst.WriteTemplates(key, "h", "|U1|N1|P1|G1", "f");
    if (c.prepare) c.prepare(inst);
    ProgramResult r = RunKeepingBbsFiles(inst, c.args, c.input);
    EXPECT_EQ(r.status, c.status) << r.out;
  }
}

}  // namespace
