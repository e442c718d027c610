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

std::string Letters(const std::vector<StatKind>& lists) {
  std::string letters;
  for (StatKind kind : lists) letters += "CPUD"[static_cast<int>(kind) - 1];
  return letters;
}

using A = RunAction;

struct ParseCase {
  std::string tail;
  RunAction action;
  std::string lists;  // C, P, U, D in the order they are built
  bool list_data;
  std::vector<std::string> unknown;
};

const ParseCase kParseCases[] = {
    {"", A::NoParameters, "", false, {}},
    {" \t ", A::NoParameters, "", false, {}},
    // "-CONFIG" wins over everything, help and version included.
    {"-config", A::Configure, "", false, {}},
    {"-TOPCALL /Config -?", A::Configure, "C", false, {}},
    {"--VERSION -CONFIG", A::Configure, "", false, {}},
    {"-TOPDAL -CONFIG", A::Configure, "", false, {"-TOPDAL"}},
    // Then the first of help and version.
    {"-?", A::Help, "", false, {}},
    {"/?", A::Help, "", false, {}},
    {"-h", A::Help, "", false, {}},
    {"/H", A::Help, "", false, {}},
    {"--help", A::Help, "", false, {}},
    {"-ALL --HELP", A::Help, "CPUDCPUD", false, {}},
    {"--Version", A::Version, "", false, {}},
    {"--version -?", A::Version, "", false, {}},
    {"-? --version", A::Help, "", false, {}},
    // Only these spellings: "-HELP", "--?" and "--H" are no switch.
    {"-HELP --? --H -VERSION", A::BuildLists, "", false, {"-HELP", "--?", "--H", "-VERSION"}},
    // Lists in parameter order, once for each switch.
    {"-TOPDL -TOPCALL", A::BuildLists, "DC", false, {}},
    {"-TOPCALL -TOPCALL", A::BuildLists, "CC", false, {}},
    {"/topul -TopPost", A::BuildLists, "UP", false, {}},
    {"-TOPCALL -TOPDLL /TOPUL", A::BuildLists, "CU", false, {"-TOPDLL"}},
    // "-ALL" anywhere: every parameter but "-JSON" is a pass of four.
    {"-ALL", A::BuildLists, "CPUD", false, {}},
    {"-ALL -TOPCALL", A::BuildLists, "CPUDCPUD", false, {}},
    {"-TOPCALL -all", A::BuildLists, "CPUDCPUD", false, {}},
    {"-ALL XYZ", A::BuildLists, "CPUDCPUD", false, {"XYZ"}},
    {"-JSON -ALL -json", A::BuildLists, "CPUD", true, {}},
    {"-TOPUL -JSON", A::BuildLists, "U", true, {}},
    {"-JSON", A::BuildLists, "", true, {}},
    // Unknown parameters keep their text; quotation marks are characters.
    {"\"-TOPCALL\" -ALLX ALL -TOPCALLS", A::BuildLists, "", false,
     {"\"-TOPCALL\"", "-ALLX", "ALL", "-TOPCALLS"}},
    {"-AL /H/ -topcal", A::BuildLists, "", false, {"-AL", "/H/", "-topcal"}},
    // "--" as well as "-" and "/" before a named switch, any case; no
    // more than that.
    {"--all", A::BuildLists, "CPUD", false, {}},
    {"--TopCall --topdl", A::BuildLists, "CD", false, {}},
    {"--topPOST --TOPUL", A::BuildLists, "PU", false, {}},
    {"-TOPUL --json", A::BuildLists, "U", true, {}},
    {"--config", A::Configure, "", false, {}},
    {"-ALL --CONFIG", A::Configure, "CPUDCPUD", false, {}},
    {"---ALL -- - / //ALL -/ALL /-ALL", A::BuildLists, "", false,
     {"---ALL", "--", "-", "/", "//ALL", "-/ALL", "/-ALL"}},
};

TEST(ParseCommandLine, WhatTheRunIsAskedToDo) {
  for (const ParseCase& c : kParseCases) {
    RunRequest r = ParseCommandLine(SplitParameters(c.tail));
    EXPECT_EQ(r.action, c.action) << "tail: " << c.tail;
    EXPECT_EQ(Letters(r.lists), c.lists) << "tail: " << c.tail;
    EXPECT_EQ(r.list_data, c.list_data) << "tail: " << c.tail;
    EXPECT_EQ(r.unknown, c.unknown) << "tail: " << c.tail;
  }
}

}  // namespace
