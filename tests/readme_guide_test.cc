// The README's guide to setting ZARN_TOP up beside a BBS under a DOS
// emulator, carried out step by step in a temporary folder.  The shell
// commands are taken from the README itself (each one the test runs must
// stand there as it is), with the guide's example folders moved into the
// temporary one; the configuration screen is driven with the keys the
// guide describes, from standard input.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSource = ZARN_SOURCE_DIR;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The indented code lines of the guide, in order, without their indent.
std::vector<std::string> GuideCodeLines() {
  const std::string readme = ReadAll(kSource / "README.md");
  const std::size_t begin = readme.find("## Setting it up beside a BBS under a DOS emulator");
  const std::size_t end = readme.find("\n## ", begin + 1);
  std::vector<std::string> lines;
  if (begin == std::string::npos) return lines;
  std::size_t at = begin;
  while (at < end && at < readme.size()) {
    std::size_t next = readme.find('\n', at);
    if (next == std::string::npos) next = readme.size();
    const std::string line = readme.substr(at, next - at);
    if (line.rfind("    ", 0) == 0) lines.push_back(line.substr(4));
    at = next + 1;
  }
  return lines;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

class ReadmeGuide : public testing::Test {
 protected:
  void SetUp() override {
    guide_ = GuideCodeLines();
    ASSERT_FALSE(guide_.empty()) << "no guide in README.md";
    top_ = dir_.File("top");
    drive_ = dir_.File("drive_c");
    // The BBS as the emulator keeps it: drive C: in a host folder, the
    // system file naming the user file's directory in DOS form.
    dir_.Write("drive_c/QUORVA/QUORVA.DAT", SystemRecBytes("C:\\QUORVA\\DATA\\"));
    fs::create_directories(drive_ + "/QUORVA/DATA");
    fs::copy_file(kSource / "examples/sample-bbs/QUORVA/DATA/USERS.DAT",
                  drive_ + "/QUORVA/DATA/USERS.DAT");
    fs::create_directories(drive_ + "/QUORVA/TEXT");
  }

  // The guide's command as the README has it, with its example folders
  // moved here.
  std::string Localised(const std::string& command) {
    std::string c = command;
    ReplaceAll(c, "/home/bbs/.dosemu/drive_c", drive_);
    ReplaceAll(c, "/home/bbs/top", top_);
    ReplaceAll(c, "/var/www/bbs/top", dir_.File("www"));
    ReplaceAll(c, "/usr/share/zarn_top/examples/sample-bbs", (kSource / "examples/sample-bbs").string());
    return c;
  }

  // Runs a command of the guide (it must stand in the README as given) in
  // a session of its own, without a terminal, the built programs first on
  // the PATH; cwd is where it starts.
  ProgramResult Step(const std::string& command, const std::string& cwd,
                     const std::string& input = "") {
    bool found = false;
    for (const std::string& line : guide_) found |= line == command;
    EXPECT_TRUE(found) << "the README's guide no longer says: " << command;
    return RunShell(Localised(command), cwd, input);
  }

  ProgramResult RunShell(const std::string& command, const std::string& cwd,
                         const std::string& input) {
    const std::string bin = fs::path(ZarnTopBinary()).parent_path().string();
    dir_.Write("step.in", input);
    const std::string line = "cd " + ShellQuoted(cwd) + " && PATH=" + ShellQuoted(bin) +
                             ":\"$PATH\" setsid -w sh -c " + ShellQuoted(command) + " <" +
                             ShellQuoted(dir_.File("step.in")) + " >" + ShellQuoted(dir_.File("step.out")) +
                             " 2>" + ShellQuoted(dir_.File("step.err"));
    ProgramResult r;
    r.status = Shell(line);
    r.out = dir_.Read("step.out");
    r.err = dir_.Read("step.err");
    return r;
  }

  // A command as cron runs it: an environment of cron's few variables,
  // standard input closed, standard output and error together the mail.
  ProgramResult RunAsCron(const std::string& command) {
    const std::string bin = fs::path(ZarnTopBinary()).parent_path().string();
    const std::string line = "cd / && env -i HOME=" + ShellQuoted(dir_.path()) +
                             " LOGNAME=root SHELL=/bin/sh PATH=" + ShellQuoted(bin + ":/usr/bin:/bin") +
                             " setsid -w " + ShellQuoted(command) + " <&- >" + ShellQuoted(dir_.File("mail")) +
                             " 2>&1";
    ProgramResult r;
    r.status = Shell(line);
    r.out = dir_.Read("mail");
    return r;
  }

  // The nightly script: the README's block from "#!/bin/sh" to its exit.
  std::string NightlyScript() {
    std::string script;
    bool in = false;
    for (const std::string& line : guide_) {
      if (line == "#!/bin/sh") in = true;
      if (!in) continue;
      script += Localised(line) + "\n";
      if (line.rfind("exit ", 0) == 0) break;
    }
    return script;
  }

  std::string Bulletin(const std::string& name) { return ReadAll(drive_ + "/QUORVA/TEXT/" + name); }

  TempDir dir_;
  std::vector<std::string> guide_;
  std::string top_;
  std::string drive_;
};

// Backspaces enough to empty any field of the screen, then the new text.
std::string Retype(char key, const std::string& text) {
  return std::string(1, key) + std::string(60, '\b') + text + "\r";
}

TEST_F(ReadmeGuide, StepsGiveBulletinsWithoutTheExcludedAccounts) {
  // 2. The ZARN_TOP directory and the drive link.
  ASSERT_EQ(Step("mkdir -p /home/bbs/top && cd /home/bbs/top", dir_.path()).status, 0);
  ASSERT_EQ(Step("ln -s /home/bbs/.dosemu/drive_c C:", top_).status, 0);
  ASSERT_EQ(Step("ls C:/QUORVA/QUORVA.DAT       # must list the BBS's system file", top_).status, 0);
  // 3. The templates; 4. EXCLUDE.DAT, LF line ends as printf makes them.
  ASSERT_EQ(Step("cp -r /usr/share/zarn_top/examples/sample-bbs/TEMPLATES /home/bbs/top/", top_).status, 0);
  ASSERT_EQ(Step("printf '%s\\n' 'Marta Zarnecki' 'Daniel Okafor' > /home/bbs/top/EXCLUDE.DAT", top_)
                .status,
            0);

  // 5. The first run: the keys the guide names, item ! left at its default.
  const std::string keys = Retype('#', "TEMPLATES\\") + Retype('A', "C:\\QUORVA\\TEXT\\TOPCALL") +
                           Retype('B', "C:\\QUORVA\\TEXT\\TOPPOST") +
                           Retype('C', "C:\\QUORVA\\TEXT\\TOPUL") +
                           Retype('D', "C:\\QUORVA\\TEXT\\TOPDL") + "Q";
  ProgramResult first = Step("cd /home/bbs/top && zarn_top -CONFIG", dir_.path(), keys);
  ASSERT_EQ(first.status, 0) << first.out << first.err;
  EXPECT_NE(first.err.find("ZARN_TOP.CFG created.  Re-run ZARN_TOP to generate files."),
            std::string::npos)
      << first.err;

  // 6. The check: status 0, the eight bulletins, no excluded account.
  ProgramResult check = Step("cd /home/bbs/top && zarn_top -ALL; echo \"status $?\"", dir_.path());
  EXPECT_EQ(check.out, "status 0\n") << check.err;
  EXPECT_NE(check.err.find("Creating Top 10 Downloaders : C:\\QUORVA\\TEXT\\TOPDL.ASC/ANS"),
            std::string::npos)
      << check.err;
  ProgramResult listed = Step("ls -l C:/QUORVA/TEXT/TOP*.AS? C:/QUORVA/TEXT/TOP*.AN?", top_);
  EXPECT_EQ(listed.status, 0) << listed.err;
  for (const char* name : {"TOPCALL", "TOPPOST", "TOPUL", "TOPDL"}) {
    for (const char* ext : {".ASC", ".ANS"}) {
      const std::string bulletin = Bulletin(std::string(name) + ext);
      ASSERT_FALSE(bulletin.empty()) << name << ext;
      EXPECT_NE(bulletin.find("10."), std::string::npos) << name << ext;
      EXPECT_EQ(bulletin.find("<Not Available>"), std::string::npos) << name << ext;
      EXPECT_EQ(bulletin.find("Marta Zarnecki"), std::string::npos) << name << ext;
      EXPECT_EQ(bulletin.find("Daniel Okafor"), std::string::npos) << name << ext;
    }
  }
  ProgramResult preview = Step("zarn_preview C:/QUORVA/TEXT/TOPCALL.ANS", top_);
  EXPECT_EQ(preview.status, 0) << preview.err;

  // 7. The nightly script: quiet and 0 when all is well, a date line per
  // run in the log ...
  const std::string script = NightlyScript();
  ASSERT_NE(script.find("zarn_top -ALL"), std::string::npos) << script;
  dir_.Write("top/nightly.sh", script);
  ASSERT_EQ(::chmod((top_ + "/nightly.sh").c_str(), 0755), 0);
  fs::remove(drive_ + "/QUORVA/TEXT/TOPCALL.ASC");
  // /var/www/bbs is the test's folder itself; zarn_site makes the site's
  // link in it.
  ProgramResult night = RunShell(top_ + "/nightly.sh", dir_.path(), "");
  EXPECT_EQ(night.status, 0) << night.out << night.err;
  EXPECT_EQ(night.out, "");
  EXPECT_FALSE(Bulletin("TOPCALL.ASC").empty());
  // The lists published as a web site, every list built.
  EXPECT_TRUE(fs::is_symlink(dir_.File("www")));
  for (const char* page : {"index.html", "callers.html", "callers.png", "downloaders.html", "downloaders-2x.png",
                           "TOP10.JSON", "TOP10.CSV"})
    EXPECT_TRUE(fs::exists(dir_.File("www") + "/" + page)) << page;
  EXPECT_EQ(ReadAll(dir_.File("www/index.html")).find("Not built tonight"), std::string::npos);
  std::string log = ReadAll(top_ + "/zarn_top.log");
  EXPECT_EQ(log.rfind("== ", 0), 0u) << log;
  EXPECT_NE(log.find("Creating Top 10 Callers"), std::string::npos) << log;

  // ... and, with the drive link gone, a mail that says so and the status.
  fs::remove(top_ + "/C:");
  night = RunShell(top_ + "/nightly.sh", dir_.path(), "");
  EXPECT_EQ(night.status, 3);
  EXPECT_EQ(night.out,
            "ERROR: Unable to find QUORVA.DAT.\n"
            "Make sure the path to QUORVA.DAT in the configuration is set\n"
            "correctly.  Run ZARN_TOP.EXE -CONFIG and check the settings.\n"
            "C:\\QUORVA\\QUORVA.DAT (" + top_ + "/C:/QUORVA/QUORVA.DAT): path not found (error 3)\n"
            "zarn_top -ALL ended with status 3, see zarn_top.log\n");
  log = ReadAll(top_ + "/zarn_top.log");
  std::size_t dates = 0;
  for (std::size_t at = log.find("\n== "); at != std::string::npos; at = log.find("\n== ", at + 1))
    ++dates;
  EXPECT_EQ(dates, 1u) << "one more date line: " << log;
  EXPECT_NE(log.find("C:\\QUORVA\\QUORVA.DAT (" + top_ + "/C:/QUORVA/QUORVA.DAT): path not found (error 3)"),
            std::string::npos)
      << log;
}

// The nightly script run as cron runs it, its mail read: quiet when all is
// well; the notes, with a line for each list not built tonight (which then
// has no page); a fatal error's lines without the CR.  The
// bulletins' folder is in lower case, as DOS emulators often keep it.
TEST_F(ReadmeGuide, NightlyMailCarriesWhatTheSysopMustKnow) {
  ASSERT_EQ(Step("mkdir -p /home/bbs/top && cd /home/bbs/top", dir_.path()).status, 0);
  ASSERT_EQ(Step("ln -s /home/bbs/.dosemu/drive_c C:", top_).status, 0);
  ASSERT_EQ(Step("cp -r /usr/share/zarn_top/examples/sample-bbs/TEMPLATES /home/bbs/top/", top_).status, 0);
  dir_.Write("top/EXCLUDE.DAT", "Marta Zarnecki\nbjorn anderson\n");
  ConfigRec config = FixtureConfig("C:\\QUORVA\\", "TEMPLATES\\");
  config.OutCallers.Assign("C:\\QUORVA\\TEXT\\TOPCALL");
  config.OutPosters.Assign("C:\\QUORVA\\TEXT\\TOPPOST");
  config.OutUploaders.Assign("C:\\QUORVA\\TEXT\\TOPUL");
  config.OutDownloaders.Assign("C:\\QUORVA\\TEXT\\TOPDL");
  dir_.Write("top/ZARN_TOP.CFG", ConfigBytes(config));
  fs::rename(drive_ + "/QUORVA/TEXT", drive_ + "/QUORVA/text");
  dir_.Write("top/nightly.sh", NightlyScript());
  ASSERT_EQ(::chmod((top_ + "/nightly.sh").c_str(), 0755), 0);
  // zarn_site makes the site's link, www, in the test's folder.
  const std::string web = dir_.File("www");

  // All well but a line of EXCLUDE.DAT: that note alone is the mail.
  ProgramResult night = RunAsCron(top_ + "/nightly.sh");
  EXPECT_EQ(night.status, 0) << night.out;
  EXPECT_EQ(night.out, "zarn_top: note: EXCLUDE.DAT line 2 \"bjorn anderson\" matches no user\n");
  for (const char* page : {"index.html", "callers.html", "callers.png", "uploaders.html", "downloaders.png"})
    EXPECT_TRUE(fs::exists(web + "/" + page)) << page;

  // The callers' middle template gone: the bulletin is removed, the mail
  // says so, and the site of tonight has no page of that list.
  fs::remove(top_ + "/TEMPLATES/CALL_MID.ANS");
  night = RunAsCron(top_ + "/nightly.sh");
  EXPECT_EQ(night.status, 0) << night.out;
  EXPECT_EQ(night.out,
            "zarn_top: note: EXCLUDE.DAT line 2 \"bjorn anderson\" matches no user\n"
            "zarn_top: note: C:\\QUORVA\\TEXT\\TOPCALL.ANS removed: its middle template "
            "TEMPLATES\\CALL_MID.ANS is missing\n"
            "zarn_site: Top 10 Callers not built: its bulletin TOPCALL.ANS is missing\n"
            "zarn_site ended with status 3\n");
  EXPECT_FALSE(fs::exists(web + "/callers.html"));
  EXPECT_TRUE(fs::exists(web + "/posters.html"));

  // USERS.DAT gone: the run-time error line without its CR, the line that
  // names the file, the status; nothing published, the site as it was.
  const fs::path site_before = fs::read_symlink(web);
  fs::remove(drive_ + "/QUORVA/DATA/USERS.DAT");
  night = RunAsCron(top_ + "/nightly.sh");
  EXPECT_EQ(night.status, 2) << night.out;
  EXPECT_EQ(night.out.find('\r'), std::string::npos) << night.out;
  EXPECT_EQ(night.out.rfind("Runtime error 002 at ", 0), 0u) << night.out;
  EXPECT_NE(night.out.find("\nzarn_top: cannot open C:\\QUORVA\\DATA\\USERS.DAT ("),
            std::string::npos)
      << night.out;
  EXPECT_NE(night.out.find("\nzarn_top -ALL ended with status 2, see zarn_top.log\n"),
            std::string::npos)
      << night.out;
  EXPECT_EQ(night.out.find("note:"), std::string::npos) << night.out;
  EXPECT_EQ(fs::read_symlink(web), site_before);

  // The log keeps every run whole, each under its date line.
  const std::string log = ReadAll(top_ + "/zarn_top.log");
  std::size_t dates = log.rfind("== ", 0) == 0 ? 1 : 0;
  for (std::size_t at = log.find("\n== "); at != std::string::npos; at = log.find("\n== ", at + 1))
    ++dates;
  EXPECT_EQ(dates, 3u) << log;
  EXPECT_NE(log.find("Creating Top 10 Downloaders"), std::string::npos) << log;
  EXPECT_NE(log.find("Runtime error 002 at "), std::string::npos) << log;
}

// What the old guide missed: without its template path and EXCLUDE.DAT the
// check passed while no bulletin was made and the sysop ranked first.
TEST_F(ReadmeGuide, TheDefaultsAloneMakeNoBulletin) {
  ASSERT_EQ(Step("mkdir -p /home/bbs/top && cd /home/bbs/top", dir_.path()).status, 0);
  ASSERT_EQ(Step("ln -s /home/bbs/.dosemu/drive_c C:", top_).status, 0);
  ASSERT_EQ(Step("cp -r /usr/share/zarn_top/examples/sample-bbs/TEMPLATES /home/bbs/top/", top_).status, 0);
  ASSERT_EQ(RunShell("zarn_top -CONFIG", top_, "Q").status, 0);
  ProgramResult check = Step("cd /home/bbs/top && zarn_top -ALL; echo \"status $?\"", dir_.path());
  EXPECT_EQ(check.out, "status 0\n");
  EXPECT_FALSE(fs::exists(top_ + "/TOPCALL.ASC")) << "the default template path is the folder itself";
}

// A root job with the drive link of the BBS's user: the check step shows
// the link's owner, and the run's reason line names the link.
TEST_F(ReadmeGuide, TheCheckStepShowsAWrongLinkOwner) {
  ASSERT_EQ(Step("mkdir -p /home/bbs/top && cd /home/bbs/top", dir_.path()).status, 0);
  ASSERT_EQ(Step("ln -s /home/bbs/.dosemu/drive_c C:", top_).status, 0);
  ASSERT_EQ(RunShell("zarn_top -CONFIG", top_, "Q").status, 0);
  const std::string show_owner = "stat -c '%U %N' C:            # the link's owner: the user of the job, or root";
  ProgramResult own = Step(show_owner, top_);
  const std::string me = RunShell("id -un", top_, "").out;
  EXPECT_EQ(own.out, me.substr(0, me.size() - 1) + " 'C:' -> '" + drive_ + "'\n") << own.err;

  if (!RunningAsRoot()) GTEST_SKIP() << "needs root to give the link to another user";
  // As if the BBS's user had made it.
  ASSERT_EQ(::lchown((top_ + "/C:").c_str(), 65534, 65534), 0);
  ProgramResult check = Step("cd /home/bbs/top && zarn_top -ALL; echo \"status $?\"", dir_.path());
  EXPECT_EQ(check.out, "status 5\n") << check.err;
  EXPECT_NE(check.err.find("C:\\QUORVA\\QUORVA.DAT (" + top_ + "/C:/QUORVA/QUORVA.DAT): symbolic link " +
                           top_ + "/C: belongs to nobody (uid 65534); links are followed only when "
                           "they belong to root or to the user running zarn_top (error 5)"),
            std::string::npos)
      << check.err;
  own = Step(show_owner, top_);
  EXPECT_EQ(own.out, "nobody 'C:' -> '" + drive_ + "'\n") << own.err;
}

}  // namespace
