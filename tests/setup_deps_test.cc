// tools/setup-deps.sh, which the README's commands and CI run first: it
// installs only what is missing, as root through apt-get, otherwise
// through sudo, and says what to do when it can do neither.  The package
// tools are stand-ins on a PATH of their own, so nothing is installed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "support/temp_dir.h"

namespace {

const std::string kScript = std::string(ZARN_SOURCE_DIR) + "/tools/setup-deps.sh";

struct SetupRun {
  int status;
  std::string err;
  std::string calls;  // what apt-get and sudo were asked to do
};

// installed: the packages the stand-in dpkg-query knows; uid: what id -u
// says; with_sudo: whether a sudo is on the PATH.
SetupRun RunSetup(const std::string& what, const std::string& installed, int uid, bool with_sudo) {
  TempDir dir;
  const std::string bin = dir.File("bin");
  const std::string calls = dir.File("calls");
  dir.Write("bin/dpkg-query",
            "#!/bin/sh\nfor p in " + installed +
                "; do [ \"$p\" = \"$3\" ] && { printf 'install ok installed'; exit 0; }; done\n"
                "exit 1\n");
  dir.Write("bin/id", "#!/bin/sh\necho " + std::to_string(uid) + "\n");
  dir.Write("bin/apt-get", "#!/bin/sh\necho \"apt-get $*\" >>" + calls + "\n");
  if (with_sudo) dir.Write("bin/sudo", "#!/bin/sh\necho \"sudo $1\" >>" + calls + "\n\"$@\"\n");
  for (const char* tool : {"dpkg-query", "id", "apt-get", "sudo"})
    ::chmod((bin + "/" + tool).c_str(), 0755);
  // The commands the script needs besides the stand-ins.
  int linked = Shell("for t in grep env; do ln -s \"$(command -v $t)\" '" + bin + "/'$t; done");
  EXPECT_EQ(linked, 0);
  SetupRun r;
  r.status = Shell("PATH='" + bin + "' /bin/sh '" + kScript + "' " + what + " 2>'" +
                   dir.File("err") + "' >/dev/null");
  r.err = dir.Read("err");
  r.calls = dir.Read("calls");
  return r;
}

const char kDemo[] = "cmake g++ make libncurses-dev libunistring-dev zlib1g-dev console-data nlohmann-json3-dev";

TEST(SetupDeps, NothingMissingDoesNothing) {
  SetupRun r = RunSetup("demo", kDemo, 1000, false);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.calls, "");
}

TEST(SetupDeps, InstallsOnlyWhatIsMissing) {
  // As root: apt-get itself, the missing names only.
  SetupRun root = RunSetup("tests", std::string(kDemo) + " tmux e2fsprogs util-linux libpng-dev chromium python3 nodejs systemd",
                           0, true);
  EXPECT_EQ(root.status, 0) << root.err;
  EXPECT_EQ(root.calls,
            "apt-get update -qq\n"
            "apt-get install -y -qq --no-install-recommends libgtest-dev npm\n");
  // Not root: through sudo.
  SetupRun user = RunSetup("demo libbenchmark-dev", "cmake g++ make libunistring-dev zlib1g-dev console-data nlohmann-json3-dev",
                           1000, true);
  EXPECT_EQ(user.status, 0) << user.err;
  EXPECT_EQ(user.calls,
            "sudo env\n"
            "apt-get update -qq\n"
            "sudo env\n"
            "apt-get install -y -qq --no-install-recommends libncurses-dev libbenchmark-dev\n");
}

TEST(SetupDeps, NeitherRootNorSudoSaysWhatToInstall) {
  SetupRun r = RunSetup("tests", "cmake g++ make", 1000, false);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.calls, "");
  EXPECT_NE(r.err.find("apt-get update && apt-get install libncurses-dev libunistring-dev zlib1g-dev "
                       "console-data nlohmann-json3-dev libgtest-dev tmux e2fsprogs util-linux libpng-dev "
                       "chromium python3 nodejs systemd npm"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("neither root nor sudo"), std::string::npos) << r.err;
}

TEST(SetupDeps, UnknownCommandIsAUsageError) {
  SetupRun r = RunSetup("everything", kDemo, 0, true);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("usage:"), std::string::npos) << r.err;
}

TEST(SetupDeps, TheReadmeCommandsAndCiRunItFirst) {
  TempDir dir;
  ASSERT_EQ(Shell("cp '" + std::string(ZARN_SOURCE_DIR) + "/README.md' '" +
                  std::string(ZARN_SOURCE_DIR) + "/.ci/run' '" + dir.path() + "/'"),
            0);
  const std::string readme = dir.Read("README.md");
  const std::string ci = dir.Read("run");
  EXPECT_NE(readme.find("\n    tools/setup-deps.sh demo && cmake -S . -B build && "),
            std::string::npos);
  const std::string tests =
      "tools/setup-deps.sh tests && cmake -S . -B build -DZARN_TESTS=ON && cmake --build build -j";
  EXPECT_NE(readme.find("\n    " + tests + " && ctest "), std::string::npos);
  EXPECT_NE(ci.find(tests), std::string::npos);
  EXPECT_NE(ci.find("tools/setup-deps.sh tests \"${packages[@]}\""), std::string::npos);
}

}  // namespace
