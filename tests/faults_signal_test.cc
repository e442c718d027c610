// Signals that come while a run works: Ctrl-Break (SIGINT, SIGTERM,
// SIGHUP) during a scan of an endless USERS.DAT or the copy of an endless
// template ends the run at once with "^C" and 255; every other signal that
// ends the program still removes the bulletin being built.  Either way the
// previous bulletins stay whole and no temporary file is left.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "faults_fixture.h"

namespace {

const char* const kBulletins[] = {"TOPCALL.ASC", "TOPCALL.ANS", "TOPPOST.ASC", "TOPPOST.ANS",
                                  "TOPUL.ASC",   "TOPUL.ANS",   "TOPDL.ASC",   "TOPDL.ANS"};

// An installation for -ALL with the eight bulletins of an earlier run.
struct PublishedInstallation : ListsInstallation {
  PublishedInstallation() {
    WriteUsers({{.name = "A", .calls = 1, .posts = 2}, {.name = "B", .uploads = 3, .downloads = 4}});
    for (const char* key : {"CALL", "POST", "UL", "DL"}) WriteTemplates(key, "h", "|U1|N1", "f");
    for (const char* b : kBulletins) dir.Write(b, std::string("earlier ") + b);
  }
  void ExpectEarlierBulletins(const std::string& what) const {
    for (const char* b : kBulletins)
      EXPECT_EQ(dir.Read(b), std::string("earlier ") + b) << what << ": " << b;
  }
  // A temporary bulletin shows as a hidden name in the run folder.
  bool TemporaryFilePresent() const {
    for (const std::string& n : DirectoryEntries(dir.path()))
      if (n[0] == '.') return true;
    return false;
  }
};

// The program under a file-size limit of 64 MiB: a run that ignores the
// signal cannot fill the disk with an endless copy.
const std::vector<std::string> kSizeLimited = {"sh", "-c", "ulimit -f 65536 && exec \"$0\" \"$@\""};

const std::string kListing = "DATA SYS TOPCALL.ANS TOPCALL.ASC TOPDL.ANS TOPDL.ASC TOPPOST.ANS "
                             "TOPPOST.ASC TOPUL.ANS TOPUL.ASC TPL ZARN_TOP.CFG ";

TEST(FaultsSignal, BreakDuringAScanOfAnEndlessUserFile) {
  // USERS.DAT on /dev/zero never ends: the break must take effect between
  // two of its read requests.
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    PublishedInstallation inst;
    std::filesystem::remove(inst.dir.File("DATA/USERS.DAT"));
    std::filesystem::create_symlink("/dev/zero", inst.dir.File("DATA/USERS.DAT"));
    BbsFilesKept kept({inst.dir.File("SYS/QUORVA.DAT"), inst.dir.File("ZARN_TOP.CFG")});
    RunningZarnTop run(inst.dir.path(), {"-ALL"}, kSizeLimited);
    // The whole progress line: a break that comes between its text and its
    // line end puts "^C" on the same line, as at any console write.
    ASSERT_TRUE(run.WaitForError("Creating Top 10 Callers     : TOPCALL.ASC/ANS\n", 5000));
    run.Signal(sig);
    ProgramResult r = run.Finish(5000);
    EXPECT_EQ(r.status, 255) << r.out << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(AfterBanner(r.err), "Creating Top 10 Callers     : TOPCALL.ASC/ANS\n^C\n");
    kept.Check(strsignal(sig));
    inst.ExpectEarlierBulletins(strsignal(sig));
    EXPECT_EQ(Listing(inst.dir.path()), kListing);
  }
}

TEST(FaultsSignal, SignalDuringTheCopyOfAnEndlessTemplate) {
  // The callers' middle template is /dev/zero: the bulletin being built
  // grows until the signal comes, and must then go.
  struct Case {
    int sig;
    int status;
  };
  const Case cases[] = {
      {SIGINT, 255},  {SIGTERM, 255},          {SIGHUP, 255},           {SIGUSR1, 128 + SIGUSR1},
      {SIGUSR2, 128 + SIGUSR2}, {SIGALRM, 128 + SIGALRM}, {SIGVTALRM, 128 + SIGVTALRM},
      {SIGPROF, 128 + SIGPROF}, {SIGXCPU, 128 + SIGXCPU}, {SIGQUIT, 128 + SIGQUIT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(strsignal(c.sig));
    PublishedInstallation inst;
    std::filesystem::remove(inst.dir.File("TPL/CALL_MID.ASC"));
    std::filesystem::create_symlink("/dev/zero", inst.dir.File("TPL/CALL_MID.ASC"));
    BbsFilesKept kept({inst.dir.File("SYS/QUORVA.DAT"), inst.dir.File("DATA/USERS.DAT")});
    // No core file from the signals that would dump one.
    std::vector<std::string> prefix = {"sh", "-c",
                                       "ulimit -c 0 && ulimit -f 65536 && exec \"$0\" \"$@\""};
    RunningZarnTop run(inst.dir.path(), {"-ALL"}, prefix);
    ASSERT_TRUE(run.WaitUntil([&] { return inst.TemporaryFilePresent(); }, 5000));
    run.Signal(c.sig);
    ProgramResult r = run.Finish(5000);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_EQ(r.out, "");
    if (c.status == 255) {
      EXPECT_EQ(AfterBanner(r.err), "Creating Top 10 Callers     : TOPCALL.ASC/ANS\n^C\n");
    }
    kept.Check(strsignal(c.sig));
    inst.ExpectEarlierBulletins(strsignal(c.sig));
    EXPECT_EQ(Listing(inst.dir.path()), kListing);
  }
}

TEST(FaultsSignal, FileSizeLimitEndsLikeAFullDisk) {
  // A bulletin longer than the limit: the write fails with 101 instead of
  // SIGXFSZ killing the run halfway.
  PublishedInstallation inst;
  inst.WriteTemplates("CALL", "", std::string(8000, 'x') + "|U1", "");
  BbsFilesKept kept({inst.dir.File("SYS/QUORVA.DAT"), inst.dir.File("DATA/USERS.DAT")});
  ProgramResult r = RunZarnTop(inst.dir.path(), {"-ALL"}, "",
                               {"sh", "-c", "ulimit -f 4 && exec \"$0\" \"$@\""});
  kept.Check("-ALL");
  EXPECT_EQ(r.status, 101) << r.out << r.err;
  EXPECT_TRUE(IsRunErrorLine(r.out, 101)) << r.out;
  inst.ExpectEarlierBulletins("-ALL");
  EXPECT_EQ(Listing(inst.dir.path()), kListing);
}

}  // namespace
