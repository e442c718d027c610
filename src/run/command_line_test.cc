#include "run/command_line.h"

#include <gtest/gtest.h>

namespace {

TEST(SplitParameters, RunsOfBytesAbove32) {
  struct Case {
    std::string tail;
    std::vector<std::string> want;
  } cases[] = {
      {"", {}},
      {" \t \x01 ", {}},
      {"-ALL", {"-ALL"}},
      {"  -TOPCALL\t-TOPDL  ", {"-TOPCALL", "-TOPDL"}},
      {"\"-TOPCALL\"", {"\"-TOPCALL\""}},
      {"a\x1f" "b", {"a", "b"}},
      {"\x80\xff x", {"\x80\xff", "x"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SplitParameters(c.tail), c.want) << "tail: " << c.tail;
}

TEST(CommandTail, JoinsArgumentsWithSingleSpaces) {
  char a0[] = "zarn_top", a1[] = "-TOPCALL", a2[] = "  ", a3[] = "x\ty";
  char* argv[] = {a0, a1, a2, a3, nullptr};
  std::string tail = CommandTail(4, argv);
  EXPECT_EQ(tail, "-TOPCALL    x\ty");
  // An argument of blanks is no parameter; one holding a tab is two.
  EXPECT_EQ(SplitParameters(tail), (std::vector<std::string>{"-TOPCALL", "x", "y"}));
}

}  // namespace
