// The temporary names of the shared half, on every host: a name made for a
// target is read back with its process id, and nothing else is taken for
// one (a stale-file sweep removes only what a run of this program made).
#include <gtest/gtest.h>

#include "files/dos_file_output_host.h"

namespace {

TEST(TempNames, MadeNameGivesBackItsProcess) {
  const std::string name = TempName("TOPCALL.ASC", 4242, 0x0123456789abcdefull);
  EXPECT_EQ(name, ".TOPCALL.ASC.zarn4242-0123456789abcdef.tmp");
  EXPECT_EQ(TempNamePid(name, "TOPCALL.ASC"), 4242u);
  EXPECT_EQ(TempName("X", 1, 0), ".X.zarn1-0000000000000000.tmp");
  EXPECT_EQ(TempBase(std::string(250, 'N')), std::string(200, 'N'));
}

TEST(TempNames, OnlyThisProgramsFormsAreRead) {
  const struct {
    const char* name;
    unsigned long pid;
  } cases[] = {
      {".T.zarn17-1.tmp", 17},           // the counted form of earlier releases
      {".T.zarn17-4294967295.tmp", 17},  // its longest counter
      {".T.zarn999999999-0123456789abcdef.tmp", 999999999},
      {".T.zarn17-0123456789ABCDEF.tmp", 0},  // upper-case digits
      {".T.zarn17-0123456789abcde.tmp", 0},   // 15 digits
      {".T.zarn17-01.tmp", 0},                // a counter with a leading 0
      {".T.zarn17-12345678901.tmp", 0},       // a counter of 11 digits
      {".T.zarn017-1.tmp", 0},                // a pid with a leading 0
      {".T.zarn1000000000-1.tmp", 0},         // a pid of 10 digits
      {".T.zarn-1.tmp", 0},
      {".T.zarn17.tmp", 0},
      {".U.zarn17-1.tmp", 0},  // another target's
      {"T.zarn17-1.tmp", 0},
      {".T.zarn17-1.TMP", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(TempNamePid(c.name, "T"), c.pid) << c.name;
}

}  // namespace
