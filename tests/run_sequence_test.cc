// The run sequence end to end: the built program in a temporary
// installation, without a terminal, so the console goes to standard error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

const char kFirstLine[] = "\nZARN_TOP.EXE: Top 10 Generator for Quorva BBS.  Version 1.05.\n";

// Checks the banner (an empty line, the version line, the ownership line of
// at most 79 characters, an empty line) and returns what follows it.
std::string AfterBanner(const std::string& err) {
  EXPECT_EQ(err.substr(0, sizeof kFirstLine - 1), kFirstLine);
  std::size_t start = sizeof kFirstLine - 1;
  std::size_t end = err.find('\n', start);
  EXPECT_NE(end, std::string::npos);
  if (end == std::string::npos) return "";
  EXPECT_GT(end - start, 0u);
  EXPECT_LE(end - start, 79u);
  EXPECT_EQ(err.substr(end, 2), "\n\n");
  return err.substr(end + 2);
}

const char kUsage[] =
    "Usage: ZARN_TOP.EXE <Commands>\n"
    "\n"
    "The following commands are supported:\n"
    "\n"
    "-CONFIG      : Run in Configuration Mode\n"
    "-ALL         : Generate all available Top 10 files.\n"
    "-TOPCALL     : Generate Top Callers File\n"
    "-TOPPOST     : Generate Top Message Posters File\n"
    "-TOPUL       : Generate Top Uploaders File\n"
    "-TOPDL       : Generate Top Downloaders File\n";

const char kQuorvaError[] =
    "ERROR: Unable to find QUORVA.DAT.\n"
    "\n"
    "Make sure the path to QUORVA.DAT in the configuration is set\n"
    "correctly.  Run ZARN_TOP.EXE -CONFIG and check the settings.\n";

const char kCreated[] = "ZARN_TOP.CFG created.  Re-run ZARN_TOP to generate files.\n";

// An installation: configuration, QUORVA.DAT and an empty USERS.DAT in BBS\.
struct Installation {
  TempDir dir;
  Installation() {
    dir.Write("ZARN_TOP.CFG", ConfigBytes(FixtureConfig("BBS\\", "TPL\\")));
    dir.Write("BBS/QUORVA.DAT", SystemRecBytes("BBS\\"));
    dir.Write("BBS/USERS.DAT", "");
    dir.Write("TPL/.keep", "");  // a template folder without templates
  }
  ProgramResult Run(const std::vector<std::string>& args, const std::string& input = "") {
    return RunZarnTop(dir.path(), args, input);
  }
};

// The kinds named by the progress lines, in order ("C", "P", "U", "D").
std::string ProgressKinds(const std::string& err) {
  std::string kinds;
  for (std::size_t at = err.find("Creating Top 10 "); at != std::string::npos;
       at = err.find("Creating Top 10 ", at + 1))
    kinds += err[at + 16];
  return kinds;
}

TEST(RunSequence, NoParametersGivesUsage) {
  for (std::vector<std::string> args :
       {std::vector<std::string>{}, {" \t "}, {"", "  "}}) {
    Installation inst;
    inst.dir.Write("BBS/QUORVA.DAT", "");  // not needed on this path
    ProgramResult r = inst.Run(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(AfterBanner(r.err), kUsage);
  }
}

TEST(RunSequence, FirstRunCreatesConfigWhateverTheCommandLine) {
  for (std::vector<std::string> args :
       {std::vector<std::string>{}, {"-CONFIG"}, {"-ALL"}, {"-TOPCALL"}}) {
    TempDir dir;
    ProgramResult r = RunZarnTop(dir.path(), args, "Q");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    std::string rest = AfterBanner(r.err);
    // Without a terminal the log first says where no ZARN_TOP.CFG was.
    const std::string where = "No ZARN_TOP.CFG found in " + dir.path() + ".\n";
    EXPECT_EQ(rest.substr(0, where.size()), where);
    ASSERT_GE(rest.size(), sizeof kCreated - 1);
    EXPECT_EQ(rest.substr(rest.size() - (sizeof kCreated - 1)), kCreated);
    EXPECT_EQ(rest.find("Creating"), std::string::npos);
    std::string cfg = dir.Read("ZARN_TOP.CFG");
    ASSERT_EQ(cfg.size(), 313u);
    EXPECT_EQ(cfg.substr(0, 11), "\x0a" "C:\\QUORVA\\");
    std::string templates = dir.path() + "/";
    if (templates.size() <= 50) {
      EXPECT_EQ(cfg.substr(51, 1 + templates.size()),
                std::string(1, static_cast<char>(templates.size())) + templates);
    }
  }
}

TEST(RunSequence, ConfigSwitchWinsAndOpensNothingElse) {
  for (std::vector<std::string> args :
       {std::vector<std::string>{"-config"}, {"-TOPCALL", "-CONFIG"}, {"-ALL", "-Config", "-TOPDL"},
        {"/CONFIG"}, {"-?", "/config"}, {"-TOPDAL", "-CONFIG", "--VERSION"}, {"--config"}, {"--ALL", "--Config"}}) {
    Installation inst;
    inst.dir.Write("BBS/QUORVA.DAT", "short");  // would be fatal if opened
    ProgramResult r = inst.Run(args, "Q");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "");
    std::string rest = AfterBanner(r.err);
    EXPECT_EQ(rest.find("Creating"), std::string::npos);
    EXPECT_EQ(rest.find("created"), std::string::npos);
    // The screen was shown, not the usage text that "-?" alone would give.
    EXPECT_NE(rest.find("Enter Command (Q/Quit): "), std::string::npos) << rest;
    EXPECT_EQ(rest.find("Run in Configuration Mode"), std::string::npos) << rest;
    EXPECT_EQ(inst.dir.Read("ZARN_TOP.CFG").size(), 313u);
  }
}

TEST(RunSequence, SwitchesChooseListsInOrder) {
  // "/" and "--" count as "-"; each parameter that is no switch gets its line
  // right after the parameters are looked at, the lists asked for are
  // still built, and the status is 1.
  struct Case {
    std::vector<std::string> args;
    const char* kinds;
    const char* unknown;  // the lines before the first list
  } cases[] = {
      {{"-ALL"}, "CPUD", ""},
      {{"-all"}, "CPUD", ""},
      {{"/ALL"}, "CPUD", ""},
      {{"--all"}, "CPUD", ""},
      {{"--TopDL", "--topcall", "/TOPUL", "-TOPPOST"}, "DCUP", ""},
      {{"--TOPCALL", "---TOPDL", "--/TOPUL", "-/TOPUL", "-TOPPOST"}, "CP",
       "Unknown switch \"---TOPDL\" ignored.\n"
       "Unknown switch \"--/TOPUL\" ignored.\n"
       "Unknown switch \"-/TOPUL\" ignored.\n"},
      {{"-ALL", "-TOPCALL"}, "CPUDCPUD", ""},
      {{"-TOPCALL", "-ALL"}, "CPUDCPUD", ""},
      {{"-ALL", "XYZ"}, "CPUDCPUD", "Unknown switch \"XYZ\" ignored.\n"},
      {{"-TOPDL", "-TOPCALL"}, "DC", ""},
      {{"/topdl", "/TopCall"}, "DC", ""},
      {{"-TOPCALL", "-TOPCALL"}, "CC", ""},
      {{"-topul", "-TopPost"}, "UP", ""},
      {{"-TOPCALL", "-TOPDLL", "/TOPUL"}, "CU", "Unknown switch \"-TOPDLL\" ignored.\n"},
      {{"\"-TOPCALL\"", "-ALLX", "/ALL", "ALL", "-TOPCALLS"}, "CPUDCPUDCPUDCPUDCPUD",
       "Unknown switch \"\"-TOPCALL\"\" ignored.\n"
       "Unknown switch \"-ALLX\" ignored.\n"
       "Unknown switch \"ALL\" ignored.\n"
       "Unknown switch \"-TOPCALLS\" ignored.\n"},
  };
  for (const Case& c : cases) {
    Installation inst;
    ProgramResult r = inst.Run(c.args);
    EXPECT_EQ(r.status, *c.unknown == '\0' ? 0 : 1) << c.kinds << " " << r.out;
    EXPECT_EQ(r.out, "");
    std::string rest = AfterBanner(r.err);
    EXPECT_EQ(ProgressKinds(rest), c.kinds);
    EXPECT_EQ(rest.substr(0, rest.find("Creating")), c.unknown) << c.kinds;
  }
}

TEST(RunSequence, UnknownSwitchesAloneGiveUsageAndStatus1) {
  // A mistyped switch in a cron job: named, the usage text, status 1, and
  // QUORVA.DAT is not read (a short one would be fatal).
  const struct {
    std::vector<std::string> args;
    const char* lines;
  } cases[] = {
      {{"-TOPCAL"}, "Unknown switch \"-TOPCAL\" ignored.\n"},
      {{"-AL"}, "Unknown switch \"-AL\" ignored.\n"},
      {{"ALL", "/H/"}, "Unknown switch \"ALL\" ignored.\nUnknown switch \"/H/\" ignored.\n"},
  };
  for (const auto& c : cases) {
    Installation inst;
    inst.dir.Write("BBS/QUORVA.DAT", "short");
    ProgramResult r = inst.Run(c.args);
    EXPECT_EQ(r.status, 1) << c.lines;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(AfterBanner(r.err), c.lines + std::string("\n") + kUsage);
  }
}

TEST(RunSequence, HelpAndVersionComeBeforeTheConfigIsLookedFor) {
  const struct {
    std::vector<std::string> args;
    bool usage;
  } cases[] = {
      {{"-?"}, true},        {{"/?"}, true},         {{"-h"}, true},
      {{"/H"}, true},        {{"--help"}, true},     {{"--HELP", "-ALL"}, true},
      {{"-ALL", "-?"}, true}, {{"--version"}, false}, {{"--Version", "-?"}, false},
  };
  for (const auto& c : cases) {
    // A first run: nothing is created, no screen opens.
    TempDir dir;
    ProgramResult r = RunZarnTop(dir.path(), c.args, "Q");
    EXPECT_EQ(r.status, 0) << c.args[0];
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(AfterBanner(r.err), c.usage ? kUsage : "") << c.args[0];
    EXPECT_FALSE(dir.Exists("ZARN_TOP.CFG")) << c.args[0];
    // And beside a configuration: no list is built.
    Installation inst;
    r = inst.Run(c.args);
    EXPECT_EQ(r.status, 0) << c.args[0];
    EXPECT_EQ(AfterBanner(r.err), c.usage ? kUsage : "") << c.args[0];
  }
}

TEST(RunSequence, ProgressLineText) {
  Installation inst;
  ProgramResult r = inst.Run({"-ALL"});
  // The installation has no templates: the notes of that follow.
  const std::string console = AfterBanner(r.err);
  EXPECT_EQ(console.substr(0, console.find("zarn_top: note: ")),
            "Creating Top 10 Callers     : TOPCALL.ASC/ANS\n"
            "Creating Top 10 Posters     : TOPPOST.ASC/ANS\n"
            "Creating Top 10 Uploaders   : TOPUL.ASC/ANS\n"
            "Creating Top 10 Downloaders : TOPDL.ASC/ANS\n");
}

TEST(RunSequence, QuorvaDatCannotBeOpened) {
  // The error lines as the sysop knows them; the exit status is the failed
  // open's DOS error number so that a batch file can tell.
  struct Case {
    const char* sys_path;
    int status;
    const char* dos_name;
    const char* host_name;
    const char* reason;
  } cases[] = {
      {"BBS\\", 2, "BBS\\QUORVA.DAT", "BBS/QUORVA.DAT", "file not found (error 2)"},
      {"NOWHERE\\", 3, "NOWHERE\\QUORVA.DAT", "NOWHERE/QUORVA.DAT", "path not found (error 3)"},
      {"BBS", 2, "BBSQUORVA.DAT", "BBSQUORVA.DAT", "file not found (error 2)"},
  };
  for (const Case& c : cases) {
    Installation inst;
    inst.dir.Write("ZARN_TOP.CFG", ConfigBytes(FixtureConfig(c.sys_path, "TPL\\")));
    std::remove(inst.dir.File("BBS/QUORVA.DAT").c_str());
    ProgramResult r = inst.Run({"-TOPUL"});
    EXPECT_EQ(r.status, c.status) << c.sys_path;
    EXPECT_EQ(r.out, "");
    // After the lines the sysop knows: which name, where, and why.
    EXPECT_EQ(AfterBanner(r.err), kQuorvaError + std::string(c.dos_name) + " (" +
                                      inst.dir.path() + "/" + c.host_name + "): " + c.reason +
                                      "\n");
  }
}

TEST(RunSequence, QuorvaDatFoundCaseBlindThroughADriveFolder) {
  Installation inst;
  inst.dir.Write("ZARN_TOP.CFG", ConfigBytes(FixtureConfig("C:\\Bbs\\", "TPL\\")));
  ASSERT_EQ(Shell("cd '" + inst.dir.path() + "' && mkdir C: && mv BBS C:/bbs && "
                  "mv C:/bbs/QUORVA.DAT C:/bbs/quorva.dat"), 0);
  inst.dir.Write("C:/bbs/quorva.dat", SystemRecBytes("c:\\BBS\\"));
  ProgramResult r = inst.Run({"-TOPCALL"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(ProgressKinds(AfterBanner(r.err)), "C");
}

TEST(RunSequence, ShortRecordFilesAreFatalWith100) {
  {
    Installation inst;
    inst.dir.Write("BBS/QUORVA.DAT", std::string(1466, '\0'));
    ProgramResult r = inst.Run({"-TOPCALL"});
    EXPECT_EQ(r.status, 100);
    EXPECT_EQ(AfterBanner(r.err), "zarn_top: cannot read BBS\\QUORVA.DAT (" + inst.dir.path() +
                                      "/BBS/QUORVA.DAT): damaged record at byte 0 (error 100)\n");
    EXPECT_EQ(r.out.substr(0, 21), "Runtime error 100 at ");
    EXPECT_EQ(r.out.size(), 33u);
    EXPECT_EQ(r.out.substr(30), ".\r\n");
  }
  for (std::size_t size : {0u, 312u}) {
    Installation inst;
    inst.dir.Write("ZARN_TOP.CFG", std::string(size, '\0'));
    ProgramResult r = inst.Run({});
    EXPECT_EQ(r.status, 100) << size;
    EXPECT_EQ(r.out.substr(0, 21), "Runtime error 100 at ");
    EXPECT_EQ(AfterBanner(r.err), "zarn_top: cannot read ZARN_TOP.CFG (" + inst.dir.path() +
                                      "/ZARN_TOP.CFG): damaged record at byte 0 (error 100)\n");
  }
}

TEST(RunSequence, LongerFilesUseTheirFirstRecord) {
  Installation inst;
  inst.dir.Write("ZARN_TOP.CFG",
                 ConfigBytes(FixtureConfig("BBS\\", "TPL\\")) + std::string(87, 'x'));
  inst.dir.Write("BBS/QUORVA.DAT", SystemRecBytes("BBS\\") + "trailing bytes");
  ProgramResult r = inst.Run({"-TOPPOST"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(ProgressKinds(AfterBanner(r.err)), "P");
}

TEST(RunSequence, FullDiskOnFirstRunFailsWith101AndLeavesNoFile) {
  if (!RunningAsRoot()) GTEST_SKIP() << "mounting a tmpfs needs root";
  TempDir dir;
  std::string mnt = dir.File("disk");
  Shell("mkdir -p '" + mnt + "'");
  if (Shell("mount -t tmpfs -o size=64k tmpfs '" + mnt + "' 2>/dev/null") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here";
  // Fill the disk to the last byte.
  Shell("dd if=/dev/zero of='" + mnt + "/fill' bs=4k 2>/dev/null; sync");
  ProgramResult r = RunZarnTop(mnt, {}, "Q");
  Shell("ls -A '" + mnt + "' > '" + dir.File("listing") + "'");
  Shell("umount '" + mnt + "'");
  EXPECT_EQ(r.status, 101) << r.out;
  EXPECT_EQ(r.out.substr(0, 21), "Runtime error 101 at ");
  EXPECT_EQ(dir.Read("listing"), "fill\n");  // no ZARN_TOP.CFG, no temporary file
}

// Without a terminal the keys come from standard input; its end while the
// screen waits acts as Ctrl-Break: "^C" and a line end, status 255, and
// nothing saved.
TEST(RunSequence, EndOfInputAtTheScreenActsAsCtrlBreak) {
  {
    TempDir dir;
    ProgramResult r = RunZarnTop(dir.path(), {}, "");
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "");
    ASSERT_GE(r.err.size(), 3u);
    EXPECT_EQ(r.err.substr(r.err.size() - 3), "^C\n");
    EXPECT_FALSE(dir.Exists("ZARN_TOP.CFG"));
  }
  {
    Installation inst;
    const std::string old = inst.dir.Read("ZARN_TOP.CFG");
    ProgramResult r = inst.Run({"-CONFIG"}, "7!abc");  // edits, never Q
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err.substr(r.err.size() - 3), "^C\n");
    EXPECT_EQ(inst.dir.Read("ZARN_TOP.CFG"), old);
  }
}

}  // namespace
