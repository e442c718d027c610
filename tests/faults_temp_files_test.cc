// Temporary files beside the bulletins: names nobody can plant ahead, and
// the leftovers of a run that was killed outright removed by the next run
// that replaces the same file, and nothing else.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "faults_fixture.h"
#include "support/child_process.h"

namespace {

// A pid that no process has: a child that has ended and been reaped.
pid_t GonePid() {
  pid_t pid = StartChild([] { return 0; });
  WaitForChild(pid);
  return pid;
}

TEST(FaultsTempFiles, StaleTemporariesOfGoneRunsAreRemoved) {
  ListsInstallation inst;
  inst.WriteOneCaller();
  inst.WriteTemplates("POST", "h", "|U1", "f");
  const std::string gone = std::to_string(GonePid());
  const std::string alive = std::to_string(::getpid());
  const std::string big(39 * 1024, 'x');
  // Left by runs that were killed: removed.
  const std::vector<std::string> stale = {
      ".TOPCALL.ASC.zarn" + gone + "-0123456789abcdef.tmp",
      ".TOPCALL.ANS.zarn" + gone + "-fedcba9876543210.tmp",
      ".TOPCALL.ASC.zarn" + gone + "-1.tmp",  // the counted names of earlier releases
  };
  for (const std::string& n : stale) inst.dir.Write(n, big);
  // Kept: a run still going, another file's, not of the pattern, not a
  // plain file, another user's file, and a folder the run only reads.
  inst.dir.Write("victim", "kept");
  std::vector<std::string> kept = {
      ".TOPCALL.ASC.zarn" + alive + "-0123456789abcdef.tmp",
      ".TOPPOST.ASC.zarn" + gone + "-0123456789abcdef.tmp",
      ".TOPCALL.ASC.zarn" + gone + "-0123456789ABCDEF.tmp",
      ".TOPCALL.ASC.zarn" + gone + "-xyz.tmp",
      ".TOPCALL.ASC.zarn" + gone + ".tmp",
      "TOPCALL.ASC.zarn" + gone + "-1.tmp",
  };
  for (const std::string& n : kept) inst.dir.Write(n, "kept");
  const std::string link = ".TOPCALL.ASC.zarn" + gone + "-2.tmp";
  ASSERT_EQ(::symlink("victim", inst.dir.File(link).c_str()), 0);
  kept.push_back(link);
  const std::string others = ".TOPCALL.ANS.zarn" + gone + "-3.tmp";
  inst.dir.Write(others, "kept");
  bool other_user = RunningAsRoot() && ::chown(inst.dir.File(others).c_str(), 65534, 65534) == 0;
  if (other_user) kept.push_back(others);
  inst.dir.Write("TPL/.CALL_HDR.ASC.zarn" + gone + "-1.tmp", "kept");

  ProgramResult r = RunKeepingBbsFiles(inst, {"-TOPCALL"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(inst.dir.Read("TOPCALL.ASC"), "h" + Pad30("A") + "f");
  for (const std::string& n : stale) EXPECT_FALSE(inst.dir.Exists(n)) << n;
  for (const std::string& n : kept) EXPECT_TRUE(std::filesystem::is_symlink(inst.dir.File(n)) ||
                                                inst.dir.Read(n) == "kept") << n;
  EXPECT_EQ(inst.dir.Read("victim"), "kept");
  EXPECT_TRUE(inst.dir.Exists("TPL/.CALL_HDR.ASC.zarn" + gone + "-1.tmp"));
  if (!other_user) std::cout << "[ SKIPPED  ] another user's leftover: needs root\n";
}

TEST(FaultsTempFiles, PlantedNamesDoNotStopTheRun) {
  // Before the program starts, its pid is known to whoever starts it: the
  // names a counter would give are taken first, as links to a victim.
  ListsInstallation inst;
  inst.WriteOneCaller();
  inst.dir.Write("TOPCALL.ASC", "old asc");
  inst.dir.Write("victim", "kept");
  const std::vector<std::string> plant = {
      "sh", "-c",
      "i=1; while [ $i -le 100 ]; do for n in ASC ANS; do "
      "ln -s victim .TOPCALL.$n.zarn$$-$i.tmp; done; i=$((i+1)); done; "
      "exec \"$0\" \"$@\""};
  BbsFilesKept bbs({inst.dir.File("SYS/QUORVA.DAT"), inst.dir.File("DATA/USERS.DAT")});
  ProgramResult r = RunZarnTop(inst.dir.path(), {"-TOPCALL"}, "", plant);
  bbs.Check("planted names");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(inst.dir.Read("TOPCALL.ASC"), "h" + Pad30("A") + "f");
  EXPECT_EQ(inst.dir.Read("TOPCALL.ANS"), "h" + Pad30("A") + "f");
  EXPECT_EQ(inst.dir.Read("victim"), "kept");
  // The planted links stay (their maker may still be running); no
  // temporary file of the run is left beside them.
  std::size_t links = 0, others = 0;
  for (const std::string& n : DirectoryEntries(inst.dir.path())) {
    if (std::filesystem::is_symlink(inst.dir.File(n))) {
      ++links;
    } else if (n.find(".tmp") != std::string::npos) {
      ++others;
    }
  }
  EXPECT_EQ(links, 200u);
  EXPECT_EQ(others, 0u);
}

}  // namespace
