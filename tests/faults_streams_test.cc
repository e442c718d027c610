// Runs whose standard streams are closed, as under cron or a service
// manager (zarn_top -ALL >&-): no file of the run may take a stream's place
// and receive the fatal line or the console text meant for it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "faults_fixture.h"

namespace {

// The program started with the given redirections ("<&- >&-" and so on).
std::vector<std::string> WithStreams(const std::string& redirections) {
  return {"sh", "-c", "exec \"$0\" \"$@\" " + redirections};
}

TEST(FaultsStreams, ClosedStreamsNeverLandInAFile) {
  struct Case {
    const char* what;
    const char* redirections;
    std::function<void(ListsInstallation&)> damage;
    int status;
  };
  const auto users_grown = [](ListsInstallation& i) {
    i.dir.Write("DATA/USERS.DAT", UsersBytes({{.name = "A", .calls = 1}}) + std::string(100, '\0'));
  };
  const auto quorva_cut = [](ListsInstallation& i) {
    i.dir.Write("SYS/QUORVA.DAT", SystemRecBytes("DATA\\").substr(0, 1000));
  };
  const auto config_cut = [](ListsInstallation& i) {
    i.dir.Write("ZARN_TOP.CFG", ConfigBytes(i.config).substr(0, 300));
  };
  const Case cases[] = {
      {"USERS.DAT grown, output closed", ">&-", users_grown, 100},
      {"QUORVA.DAT cut, output closed", ">&-", quorva_cut, 100},
      {"ZARN_TOP.CFG cut, output closed", ">&-", config_cut, 100},
      {"USERS.DAT grown, all three closed", "<&- >&- 2>&-", users_grown, 100},
      {"ZARN_TOP.CFG cut, all three closed", "<&- >&- 2>&-", config_cut, 100},
      {"a good run, error output closed", "2>&-", nullptr, 0},
      {"a good run, all three closed", "<&- >&- 2>&-", nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ListsInstallation inst;
    inst.WriteOneCaller();
    inst.dir.Write("TOPCALL.ASC", "old asc");
    inst.dir.Write("TOPCALL.ANS", "old ans");
    if (c.damage) c.damage(inst);
    const std::string cfg = inst.dir.Read("ZARN_TOP.CFG");
    BbsFilesKept kept({inst.dir.File("SYS/QUORVA.DAT"), inst.dir.File("DATA/USERS.DAT"),
                       inst.dir.File("ZARN_TOP.CFG")});
    ProgramResult r = RunZarnTop(inst.dir.path(), {"-TOPCALL"}, "", WithStreams(c.redirections));
    kept.Check(c.what);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(inst.dir.Read("ZARN_TOP.CFG"), cfg);
    if (c.status == 0) {
      // Nothing but the bulletin in the bulletin: the console text went nowhere.
      EXPECT_EQ(inst.dir.Read("TOPCALL.ASC"), "h" + Pad30("A") + "f");
      EXPECT_EQ(inst.dir.Read("TOPCALL.ANS"), "h" + Pad30("A") + "f");
    } else {
      EXPECT_EQ(inst.dir.Read("TOPCALL.ASC"), "old asc");
      EXPECT_EQ(inst.dir.Read("TOPCALL.ANS"), "old ans");
    }
    EXPECT_EQ(Listing(inst.dir.path()), "DATA SYS TOPCALL.ANS TOPCALL.ASC TPL ZARN_TOP.CFG ");
  }
}

}  // namespace
