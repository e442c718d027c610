/*
 * Checks the escaping, the name splitting and the two finished documents against exact expected
 * text, with tables built in memory. The first two tests run small case tables through the
 * helpers. The document tests share Fixture, whose tables are filled through InsertTop, so their
 * expected places also depend on how that ranks equal counts and drops the lowest place. The last
 * test pins down what counts as an unfilled place.
 */
#include "toplists/list_data.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Names a caller may give himself, as the BBS stores them in code page
// 437, and what each file must make of them.
TEST(ListData, HostileNamesComeOutAsText) {
  struct Case {
    const char* what;
    // A std::string and not a char pointer, because the NUL case needs its length of 4 given: a
    // pointer would end the name after "a".
    std::string cp437;
    std::string json;
    std::string csv;
  } cases[] = {
      {"plain", "Marta Zarnecki", "\"Marta Zarnecki\"", "Marta Zarnecki"},
      {"pipe codes", "|09|17Red|16", "\"|09|17Red|16\"", "|09|17Red|16"},
      {"escape sequence", "\x1b[2J\x1b]0;x\x07", "\"\u2190[2J\u2190]0;x\u2022\"",
       "\u2190[2J\u2190]0;x\u2022"},
      {"CR LF and tab", "a\r\nb\tc", "\"a\u266a\u25d9b\u25cbc\"", "a\u266a\u25d9b\u25cbc"},
      {"NUL and DEL", std::string("a\0b\x7f", 4), "\"a b\u2302\"", "a b\u2302"},
      {"quotes and backslash", "Say \"hi\" \\o/", "\"Say \\\"hi\\\" \\\\o/\"",
       "\"Say \"\"hi\"\" \\o/\""},
      {"comma", "Doe, John", "\"Doe, John\"", "\"Doe, John\""},
      {"formula", "=HYPERLINK(\"x\")", "\"=HYPERLINK(\\\"x\\\")\"",
       "\"'=HYPERLINK(\"\"x\"\")\""},
      {"plus", "+1", "\"+1\"", "\"'+1\""},
      {"minus", "-2+3", "\"-2+3\"", "\"'-2+3\""},
      {"at", "@SUM(A1)", "\"@SUM(A1)\"", "\"'@SUM(A1)\""},
      {"formula later in the name", "A=B", "\"A=B\"", "A=B"},
      {"CP437 high bytes", "Bj\x94rn \x9b\xe1\xdb\xb0", "\"Bj\u00f6rn \u00a2\u00df\u2588\u2591\"",
       "Bj\u00f6rn \u00a2\u00df\u2588\u2591"},
      {"HTML", "<script>&amp;", "\"<script>&amp;\"", "<script>&amp;"},
      {"empty", "", "\"\"", ""},
  };
  // Both escapers get the same converted text. Control bytes are glyphs by then, so the name with
  // CR LF needs no quotes in the CSV.
  for (const Case& c : cases) {
    const std::string text = Cp437Text(c.cp437);
    EXPECT_EQ(JsonString(text), c.json) << c.what;
    EXPECT_EQ(CsvField(text), c.csv) << c.what;
  }
  // Control characters in UTF-8 text (none comes from code page 437) are
  // escaped, never written raw.
  EXPECT_EQ(JsonString(std::string("\x01\n\x1f\x7f", 4)), "\"\\u0001\\u000a\\u001f\\u007f\"");
  // CSV has no escape for a CR: it stays raw, and the quotes alone keep it from ending the row.
  EXPECT_EQ(CsvField("a\rb"), "\"a\rb\"");
}

// In each case folder and name joined give the base again, which holds because the separator stays
// with the folder.
TEST(ListData, FolderAndBaseName) {
  struct Case {
    const char* base;
    const char* folder;
    const char* name;
  } cases[] = {
      {"TOPCALL", "", "TOPCALL"},
      {"C:\\QUORVA\\TEXT\\TOPCALL", "C:\\QUORVA\\TEXT\\", "TOPCALL"},
      {"/srv/bbs/top/TOPCALL", "/srv/bbs/top/", "TOPCALL"},
      {"C:TOPCALL", "C:", "TOPCALL"},
      {"TEXT\\", "TEXT\\", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FolderOf(c.base), c.folder) << c.base;
    EXPECT_EQ(BaseNameOf(c.base), c.name) << c.base;
  }
}

// Two lists: one full with a hostile name, one that only three users fill
// (one of them with 0, who is no placeholder).
struct Fixture {
  // Total is set by hand, since InsertTop leaves it alone: the percentages are taken from 1000 and
  // 8, not from the sum of the counts.
  TopTable callers{}, uploaders{};
  Fixture() {
    callers.Total = 1000;
    ResetTable(callers);
    for (int i = 0; i < 10; ++i) InsertTop(callers, "User " + std::to_string(i), 10 + i);
    // The eleventh entry: 500 takes place 1 and pushes out User 0 with 10, so User 1 with 11 ends
    // at place 10.
    InsertTop(callers, "=cmd|\"x\",1", 500);
    uploaders.Total = 8;
    ResetTable(uploaders);
    // A count of 0 still goes above the equal placeholders. One and Seven then push Zero down to
    // place 3.
    InsertTop(uploaders, "Zero", 0);
    InsertTop(uploaders, "One", 1);
    InsertTop(uploaders, "Seven", 7);
  }
};

TEST(ListData, JsonDocument) {
  Fixture f;
  // Uploaders come first here to show that the output keeps the caller's order, and the folder in
  // the base must not reach the "bulletin" value.
  const DataList lists[] = {{StatKind::Uploaders, "C:\\TEXT\\TOPUL", &f.uploaders},
                            {StatKind::Callers, "TOPCALL", &f.callers}};
  const std::string json = ListsJson(lists, "2026-12-25T04:30:00+01:00");
  // The percentages are rounded to the nearest whole: 7 of 8 is 87.5 and gives 88, 1 of 8 is 12.5
  // and gives 13. The program version is spelled out here and in the empty document below, so a
  // new kVersion needs both changed.
  const std::string head =
      "{\n"
      "  \"generator\": \"ZARN_TOP 1.05\",\n"
      "  \"generated\": \"2026-12-25T04:30:00+01:00\",\n"
      "  \"lists\": [\n"
      "    {\n"
      "      \"kind\": \"uploaders\",\n"
      "      \"title\": \"Top 10 Uploaders\",\n"
      "      \"bulletin\": \"TOPUL\",\n"
      "      \"total\": 8,\n"
      "      \"places\": [\n"
      "        {\"place\": 1, \"name\": \"Seven\", \"count\": 7, \"percent\": 88, \"placeholder\": false},\n"
      "        {\"place\": 2, \"name\": \"One\", \"count\": 1, \"percent\": 13, \"placeholder\": false},\n"
      "        {\"place\": 3, \"name\": \"Zero\", \"count\": 0, \"percent\": 0, \"placeholder\": false},\n"
      "        {\"place\": 4, \"name\": \"<Not Available>\", \"count\": 0, \"percent\": 0, \"placeholder\": true},\n";
  EXPECT_EQ(json.substr(0, head.size()), head);
  // Covers the seam between two lists: no comma after place 10, one after the closed list.
  EXPECT_NE(json.find("        {\"place\": 10, \"name\": \"<Not Available>\", \"count\": 0, "
                      "\"percent\": 0, \"placeholder\": true}\n      ]\n    },\n    {\n"
                      "      \"kind\": \"callers\",\n      \"title\": \"Top 10 Callers\",\n"
                      "      \"bulletin\": \"TOPCALL\",\n      \"total\": 1000,\n"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("{\"place\": 1, \"name\": \"=cmd|\\\"x\\\",1\", \"count\": 500, \"percent\": 50, "
                      "\"placeholder\": false},"),
            std::string::npos);
  const std::string tail =
      "        {\"place\": 10, \"name\": \"User 1\", \"count\": 11, \"percent\": 1, \"placeholder\": false}\n"
      "      ]\n    }\n  ]\n}\n";
  // An ASSERT, because with a shorter text the subtraction below would wrap around and substr
  // would throw.
  ASSERT_GE(json.size(), tail.size());
  EXPECT_EQ(json.substr(json.size() - tail.size()), tail);
  EXPECT_EQ(json.find('\r'), std::string::npos);
  EXPECT_EQ(ListsJson({}, "T"), "{\n  \"generator\": \"ZARN_TOP 1.05\",\n  \"generated\": \"T\",\n"
                                "  \"lists\": []\n}\n");
}

TEST(ListData, CsvDocument) {
  Fixture f;
  const DataList lists[] = {{StatKind::Callers, "TOPCALL", &f.callers},
                            {StatKind::Uploaders, "TOPUL", &f.uploaders}};
  const std::string csv = ListsCsv(lists, "2026-12-25T04:30:00+01:00");
  // The first name holds a comma, quotes and a leading =, so all the CSV rules meet in one field.
  // User 9 has 19 of 1000, 1.9 percent, shown as 2.
  const std::string head =
      "kind,title,place,name,count,percent,placeholder,generated\r\n"
      "callers,Top 10 Callers,1,\"'=cmd|\"\"x\"\",1\",500,50,false,2026-12-25T04:30:00+01:00\r\n"
      "callers,Top 10 Callers,2,User 9,19,2,false,2026-12-25T04:30:00+01:00\r\n";
  EXPECT_EQ(csv.substr(0, head.size()), head);
  // Zero and the first placeholder both show 0 and 0; only the placeholder column tells them
  // apart.
  EXPECT_NE(csv.find("\r\nuploaders,Top 10 Uploaders,3,Zero,0,0,false,2026-12-25T04:30:00+01:00\r\n"
                     "uploaders,Top 10 Uploaders,4,<Not Available>,0,0,true,"),
            std::string::npos);
  std::size_t lines = 0;
  // Steps over the two characters just found, so each line end counts once.
  for (std::size_t at = csv.find("\r\n"); at != std::string::npos; at = csv.find("\r\n", at + 2))
    ++lines;
  // The header and ten rows for each of the two lists, filled or not.
  EXPECT_EQ(lines, 21u);
  EXPECT_EQ(csv.substr(csv.size() - 2), "\r\n");
}

TEST(ListData, PlaceholderIsTheUnfilledPlace) {
  TopEntry entry{};
  entry.name.Assign(kNotAvailable);
  entry.count = 0;
  EXPECT_TRUE(IsPlaceholder(entry));
  entry.count = 3;  // a user who calls himself so, with calls
  EXPECT_FALSE(IsPlaceholder(entry));
  // One character short of the placeholder: the whole name must match, even with count 0.
  entry.name.Assign("<Not Available");
  entry.count = 0;
  EXPECT_FALSE(IsPlaceholder(entry));
}

}  // namespace
