// The systemd units the package ships for the nightly run: they load
// without a warning (systemd-analyze verify), an instance runs in the
// installation folder it is named after, and the service runs zarn_top
// and then zarn_site with the settings of its configuration file.
#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"

namespace {

const std::string kUnits = std::string(ZARN_SOURCE_DIR) + "/packaging/systemd";

TEST(SystemdUnits, VerifyWithoutAWarning) {
  if (Shell("command -v systemd-analyze >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "systemd-analyze is not installed (Debian package systemd)";
  TempDir dir;
  // An instance of each template, the programs where this build has them
  // (verify checks that each command is there).
  const std::string bin = std::string(ZARN_TOP_BINARY).substr(0, std::string(ZARN_TOP_BINARY).rfind('/') + 1);
  for (const char* kind : {"service", "timer"}) {
    ASSERT_EQ(Shell(std::string("sed 's|/usr/bin/|") + bin + "|g' " + ShellQuoted(kUnits + "/zarn-top@." + kind) +
                    " >" + ShellQuoted(dir.File(std::string("zarn-top@home-bbs-top.") + kind))),
              0);
  }
  const int status = Shell("systemd-analyze verify --man=no " +
                           ShellQuoted(dir.File("zarn-top@home-bbs-top.service")) + " " +
                           ShellQuoted(dir.File("zarn-top@home-bbs-top.timer")) + " >" +
                           ShellQuoted(dir.File("out")) + " 2>&1");
  EXPECT_EQ(status, 0) << dir.Read("out");
  EXPECT_EQ(dir.Read("out"), "");

  // A unit with a mistake does say so: the check above can fail.
  dir.Write("zarn-top@x.service", dir.Read("zarn-top@home-bbs-top.service") + "Usr=bbs\n");
  Shell("systemd-analyze verify --man=no " + ShellQuoted(dir.File("zarn-top@x.service")) + " >" +
        ShellQuoted(dir.File("bad")) + " 2>&1");
  EXPECT_NE(dir.Read("bad").find("Unknown key 'Usr'"), std::string::npos) << dir.Read("bad");
}

TEST(SystemdUnits, TheServiceRunsBothProgramsInTheInstancesFolder) {
  TempDir dir;
  ASSERT_EQ(Shell("cp " + ShellQuoted(kUnits + "/zarn-top@.service") + " " + ShellQuoted(dir.File("copy"))), 0);
  const std::string service = dir.Read("copy");
  for (const char* line : {"WorkingDirectory=%f\n", "User=bbs\n", "EnvironmentFile=-/etc/zarn-top/%i.conf\n",
                           "ExecStart=/usr/bin/zarn_top -ALL -JSON\n", "Type=oneshot\n"})
    EXPECT_NE(service.find(line), std::string::npos) << line;
  // The shell line as systemd hands it to sh ($$ is one $), run with the
  // settings of a configuration file.
  std::size_t at = service.find("ExecStart=/bin/sh -c '");
  ASSERT_NE(at, std::string::npos);
  std::string script = service.substr(at + 22, service.find("'\n", at) - at - 22);
  for (std::size_t p = script.find("$$"); p != std::string::npos; p = script.find("$$", p + 1)) script.erase(p, 1);
  const std::size_t exec = script.find("exec /usr/bin/zarn_site");
  ASSERT_NE(exec, std::string::npos) << script;
  script.replace(exec, 23, "printf '[%s]' zarn_site");
  dir.Write("run.sh", script);
  Shell("env ZARN_SITE=/var/www/bbs/top 'ZARN_SITE_TITLE=Zarnwood Station BBS' "
        "'ZARN_SITE_OPTIONS=--url https://bbs.example.org/top' sh " + ShellQuoted(dir.File("run.sh")) + " >" +
        ShellQuoted(dir.File("args")));
  EXPECT_EQ(dir.Read("args"),
            "[zarn_site][-o][/var/www/bbs/top][--title][Zarnwood Station BBS][--url][https://bbs.example.org/top]");
  // Without ZARN_SITE no site is made.
  Shell("env -u ZARN_SITE sh " + ShellQuoted(dir.File("run.sh")) + " >" + ShellQuoted(dir.File("none")));
  EXPECT_EQ(dir.Read("none"), "");
}

}  // namespace
