// Opens whose "file not found" has a meaning of its own (a template
// skipped or its bulletin removed, nobody excluded, a first run) and every
// other failure of them: too few handles, a moved template folder, a file
// that cannot be read.  Those end the run with their DOS error number, and
// the bulletins of the earlier run stay as they were.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <iostream>
#include <functional>
#include <string>
#include <vector>

#include "faults_fixture.h"

namespace {

const char* const kBulletins[] = {"TOPCALL.ASC", "TOPCALL.ANS", "TOPPOST.ASC", "TOPPOST.ANS",
                                  "TOPUL.ASC",   "TOPUL.ANS",   "TOPDL.ASC",   "TOPDL.ANS"};

const std::vector<std::string> kAsNobody = {"setpriv", "--reuid=nobody", "--regid=nogroup",
                                            "--clear-groups"};

struct Case {
  const char* what;
  std::function<void(ListsInstallation&)> prepare;
  std::vector<std::string> prefix;
  bool as_nobody;   // the files belong to nobody, who runs the program
  bool sanitizer_ok;  // false: the sanitizers' run-time needs more handles
  int status;
  const char* place;  // of the run-time error line
};

TEST(FaultsOptionalFile, OnlyAMissingFileTakesTheAbsentPath) {
  const bool can_setpriv = RunningAsRoot() && Shell("command -v setpriv >/dev/null 2>&1") == 0;
  auto unreadable = [](const char* name) {
    return [name](ListsInstallation& i) { ASSERT_EQ(::chmod(i.dir.File(name).c_str(), 0), 0); };
  };
  const Case cases[] = {
      // Standard input, output and error, USERS.DAT and nothing more: the
      // next open finds no free handle.
      {"four handles", nullptr, {"sh", "-c", "ulimit -n 4 && exec \"$0\" \"$@\""}, false, false,
       4, nullptr},
      {"template folder moved",
       [](ListsInstallation& i) { std::filesystem::rename(i.dir.File("TPL"), i.dir.File("OLD")); },
       {}, false, true, 3, "0003:0007"},
      {"a folder named as the header",
       [](ListsInstallation& i) {
         std::filesystem::remove(i.dir.File("TPL/CALL_HDR.ASC"));
         std::filesystem::create_directory(i.dir.File("TPL/CALL_HDR.ASC"));
       },
       {}, false, true, 5, "0003:0007"},
      {"middle template unreadable", unreadable("TPL/CALL_MID.ASC"), {}, true, true, 5, "0003:0007"},
      {"footer template unreadable", unreadable("TPL/CALL_FTR.ASC"), {}, true, true, 5, "0003:0007"},
      {"EXCLUDE.DAT unreadable", unreadable("EXCLUDE.DAT"), {}, true, true, 5, "0002:0008"},
      {"ZARN_TOP.CFG unreadable", unreadable("ZARN_TOP.CFG"), {}, true, true, 5, "0001:0006"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.sanitizer_ok && kSanitizerBuild) {
      std::cout << "[  SKIPPED ] " << c.what << ": the sanitizers need more open files\n";
      continue;
    }
    if (c.as_nobody && !can_setpriv) {
      std::cout << "[  SKIPPED ] " << c.what << ": needs root and setpriv\n";
      continue;
    }
    ListsInstallation inst;
    // The sysop, who is excluded, has the most calls.
    inst.WriteUsers({{.name = "Sysop", .calls = 99}, {.name = "A", .calls = 1, .posts = 2}});
    inst.dir.Write("EXCLUDE.DAT", "Sysop\r\n");
    for (const char* key : {"CALL", "POST", "UL", "DL"}) inst.WriteTemplates(key, "h", "|U1", "f");
    for (const char* b : kBulletins) inst.dir.Write(b, std::string("earlier ") + b);
    const std::string cfg = inst.dir.Read("ZARN_TOP.CFG");
    std::vector<std::string> prefix = c.prefix;
    if (c.as_nobody) {
      ASSERT_EQ(Shell("chown -R nobody:nogroup '" + inst.dir.path() + "' && chmod 0755 '" +
                      inst.dir.path() + "'"), 0);
      prefix = kAsNobody;
    }
    if (c.prepare) c.prepare(inst);
    const std::string before = Listing(inst.dir.path());
    BbsFilesKept kept({inst.dir.File("SYS/QUORVA.DAT"), inst.dir.File("DATA/USERS.DAT")});
    ProgramResult r = RunZarnTop(inst.dir.path(), {"-ALL"}, "", prefix);
    kept.Check(c.what);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_TRUE(IsRunErrorLine(r.out, c.status)) << r.out;
    if (c.place && r.out.size() == 33) {
      EXPECT_EQ(r.out.substr(21, 9), c.place) << r.out;
    }
    for (const char* b : kBulletins)
      EXPECT_EQ(inst.dir.Read(b), std::string("earlier ") + b) << b;
    EXPECT_EQ(Listing(inst.dir.path()), before) << "a file left or removed";
    EXPECT_EQ(inst.dir.Read("ZARN_TOP.CFG"), cfg);
  }
}

TEST(FaultsOptionalFile, MissingFilesKeepTheirMeaning) {
  // A missing header and footer are skipped, a missing middle removes its
  // bulletin, a missing EXCLUDE.DAT excludes nobody.
  ListsInstallation inst;
  inst.WriteUsers({{.name = "Sysop", .calls = 99}});
  inst.WriteTemplate("CALL_MID.ASC", "|U1");
  inst.dir.Write("TOPCALL.ASC", "earlier");
  inst.dir.Write("TOPCALL.ANS", "earlier");
  ProgramResult r = RunKeepingBbsFiles(inst, {"-TOPCALL"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(inst.dir.Read("TOPCALL.ASC"), Pad30("Sysop"));
  EXPECT_FALSE(inst.dir.Exists("TOPCALL.ANS"));
}

TEST(FaultsMemory, TooLittleMemoryEndsWithHeapOverflowAtEveryLimit) {
  // Under an address-space limit the run either has room, or ends with
  // 203 and its two lines and the previous bulletins whole.  The one other
  // end is the loader's, before the program starts: 127, or a crash of
  // the loader itself when its thread storage finds no room; a limit where
  // the loader fails for --version too is the loader's and is passed
  // over.  Never an uncaught std::bad_alloc (134): the handler is set
  // before the first allocation of main, the memory reserve's.
  if (kSanitizerBuild) GTEST_SKIP() << "the sanitizers reserve more address space than any limit";
  int ended_203 = 0;
  for (int kib = 3000; kib <= 12000; kib += 100) {
    SCOPED_TRACE(std::to_string(kib) + " KiB");
    ListsInstallation inst;
    inst.WriteOneCaller();
    inst.dir.Write("TOPCALL.ASC", "old asc");
    inst.dir.Write("TOPCALL.ANS", "old ans");
    const std::vector<std::string> limit = {
        "sh", "-c", "ulimit -v " + std::to_string(kib) + " && exec \"$0\" \"$@\""};
    const int started = RunZarnTop(inst.dir.path(), {"--VERSION"}, "", limit).status;
    BbsFilesKept kept({inst.dir.File("SYS/QUORVA.DAT"), inst.dir.File("DATA/USERS.DAT")});
    ProgramResult r = RunZarnTop(inst.dir.path(), {"-ALL"}, "", limit);
    kept.Check("memory limit");
    if (started != 0 && started != 203) {
      ASSERT_NE(r.status, 134) << r.out << r.err;
      continue;
    }
    ASSERT_TRUE(r.status == 0 || r.status == 203) << r.status << r.out << r.err;
    if (r.status == 203) {
      ++ended_203;
      EXPECT_TRUE(IsRunErrorLine(r.out, 203)) << r.out;
      EXPECT_NE(r.err.find("zarn_top: out of memory (error 203)\n"), std::string::npos) << r.err;
      EXPECT_EQ(inst.dir.Read("TOPCALL.ASC"), "old asc");
      EXPECT_EQ(inst.dir.Read("TOPCALL.ANS"), "old ans");
    } else if (r.status == 0) {
      EXPECT_EQ(inst.dir.Read("TOPCALL.ASC"), "h" + Pad30("A") + "f");
    }
    EXPECT_EQ(Listing(inst.dir.path()), "DATA SYS TOPCALL.ANS TOPCALL.ASC TPL ZARN_TOP.CFG ");
  }
  std::cout << "[          ] " << ended_203 << " limits ended with 203\n";
}

}  // namespace
