// Temporary files beside the bulletins: names nobody can plant ahead, and
// the leftovers of a run that was killed outright removed by the next run
// that replaces the same file, and nothing else: never the temporary of a
// run still going, in whatever PID namespace it runs.
#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "faults_fixture.h"
#include "support/child_process.h"
#include "support/pseudo_terminal.h"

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
      ".TOPCALL.ASC.zarn" + gone + "-0123456789abcdee.tmp",
      ".TOPCALL.ANS.zarn" + gone + "-fedcba9876543210.tmp",
      ".TOPCALL.ASC.zarn" + gone + "-1.tmp",  // the counted names of earlier releases
  };
  for (const std::string& n : stale) inst.dir.Write(n, big);
  // Unlocked, so stale too, whatever process has its number (a process
  // id says nothing across PID namespaces or machines sharing a folder).
  const std::string unlocked = ".TOPCALL.ASC.zarn" + alive + "-00000000000000aa.tmp";
  inst.dir.Write(unlocked, big);
  // Kept: a run still going (it holds the lock), another file's, not of
  // the pattern, not a plain file, another user's file, and a folder the
  // run only reads.
  inst.dir.Write("victim", "kept");
  const std::string live = ".TOPCALL.ASC.zarn" + gone + "-0123456789abcdef.tmp";
  inst.dir.Write(live, "kept");
  const int live_fd = ::open(inst.dir.File(live).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(live_fd, 0);
  ASSERT_EQ(::flock(live_fd, LOCK_EX | LOCK_NB), 0);
  std::vector<std::string> kept = {
      live,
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
  ::close(live_fd);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(inst.dir.Read("TOPCALL.ASC"), "h" + Pad30("A") + "f");
  for (const std::string& n : stale) EXPECT_FALSE(inst.dir.Exists(n)) << n;
  EXPECT_FALSE(inst.dir.Exists(unlocked));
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

TEST(FaultsTempFiles, ALiveRunInAnotherPidNamespaceKeepsItsTemporary) {
  // Run A waits on its header template (a terminal that has not sent it
  // yet) with its temporary bulletin beside TOPCALL.ASC.  Run B, in a PID
  // namespace of its own where A's process id means nothing, replaces the
  // same bulletin meanwhile.  A's temporary survives B's cleanup, and A
  // then puts its bulletin in place.
  if (!RunningAsRoot() || Shell("unshare -p -f --mount-proc true 2>/dev/null") != 0)
    GTEST_SKIP() << "needs root and unshare -p -f --mount-proc for a PID namespace";
  PseudoTerminal header(/*raw=*/false);
  if (!header.ok()) GTEST_SKIP() << "needs a pseudo-terminal (/dev/ptmx)";
  ListsInstallation a;
  a.WriteOneCaller();
  ASSERT_EQ(::unlink(a.dir.File("TPL/CALL_HDR.ASC").c_str()), 0);
  ASSERT_EQ(::symlink(header.device().c_str(), a.dir.File("TPL/CALL_HDR.ASC").c_str()), 0);
  a.dir.Write("TOPCALL.ASC", "old asc");
  a.dir.Write("TOPCALL.ANS", "old ans");
  // B's own installation writes A's bulletins, through a link to A's folder.
  ListsInstallation b;
  b.WriteUsers({{.name = "B", .calls = 2}});
  b.WriteTemplates("CALL", "hB", "|U1", "fB");
  b.config.OutCallers.Assign("A\\TOPCALL");
  b.WriteConfig();
  ASSERT_EQ(::symlink(a.dir.path().c_str(), b.dir.File("A").c_str()), 0);
  BbsFilesKept bbs({a.dir.File("SYS/QUORVA.DAT"), a.dir.File("DATA/USERS.DAT"),
                    b.dir.File("SYS/QUORVA.DAT"), b.dir.File("DATA/USERS.DAT")});

  RunningZarnTop run_a(a.dir.path(), {"-TOPCALL"});
  auto temporaries = [&] {
    std::vector<std::string> found;
    for (const std::string& n : DirectoryEntries(a.dir.path()))
      if (n.rfind(".TOPCALL.ASC.zarn", 0) == 0) found.push_back(n);
    return found;
  };
  ASSERT_TRUE(run_a.WaitUntil([&] { return !temporaries().empty(); }, 10000));
  const std::vector<std::string> a_temporary = temporaries();

  ProgramResult r_b = RunZarnTop(b.dir.path(), {"-TOPCALL"}, "",
                                 {"unshare", "-p", "-f", "--mount-proc"});
  EXPECT_EQ(r_b.status, 0) << r_b.out << r_b.err;
  EXPECT_EQ(a.dir.Read("TOPCALL.ASC"), "hB" + Pad30("B") + "fB");
  EXPECT_EQ(temporaries(), a_temporary);

  // Ctrl-D ends each read at the start of a line: the line, then the end.
  ASSERT_TRUE(header.Feed("hA\n\x04\x04"));
  ProgramResult r_a = run_a.Finish(10000);
  bbs.Check("two runs");
  EXPECT_EQ(r_a.status, 0) << r_a.out << r_a.err;
  EXPECT_EQ(r_a.out, "");
  EXPECT_EQ(a.dir.Read("TOPCALL.ASC"), "hA\n" + Pad30("A") + "f");
  EXPECT_EQ(a.dir.Read("TOPCALL.ANS"), "h" + Pad30("A") + "f");
  EXPECT_EQ(Listing(a.dir.path()), "DATA SYS TOPCALL.ANS TOPCALL.ASC TPL ZARN_TOP.CFG ");
  EXPECT_EQ(Listing(b.dir.path()), "A DATA SYS TPL ZARN_TOP.CFG ");
}

}  // namespace
