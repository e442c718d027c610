#include "bbsdata/exclusion_list.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/text.h"
#include "support/temp_dir.h"

namespace {

using Texts = std::vector<std::string>;

// A user record holding only the two names; a length byte may be damaged.
UserRec MakeUser(std::string_view name, std::string_view alt,
                 int name_length = -1) {
  UserRec user;
  std::memset(user.bytes, 0, sizeof user.bytes);
  user.bytes[kUserNameOffset] =
      static_cast<std::uint8_t>(name_length < 0 ? name.size() : name_length);
  std::memcpy(user.bytes + kUserNameOffset + 1, name.data(), name.size());
  user.bytes[kUserAltNameOffset] = static_cast<std::uint8_t>(alt.size());
  std::memcpy(user.bytes + kUserAltNameOffset + 1, alt.data(), alt.size());
  return user;
}

TEST(ExclusionTexts, LinesBecomeTexts) {
  struct Case {
    std::string content;
    Texts texts;
  };
  const std::string long_line = "0123456789abcdefghijABCDEFGHIJ-rest skipped";
  const std::string name28 = "Abcdefghijklmnopqrstuvwxyz12";
  const auto e_acute = [](int count) {  // U+00E9 in UTF-8, CP437 130
    std::string text;
    for (int i = 0; i < count; ++i) text += "\xc3\xa9";
    return text;
  };
  const Case cases[] = {
      {"", {}},
      {"  john smith  \r\n", {"JOHN SMITH"}},
      {"John  Smith\r\nX", {"JOHN  SMITH", "X"}},
      {"a\r\n\r\n", {"A", ""}},            // empty last line counts
      {"   \r\nb", {"", "B"}},              // spaces only: the empty text
      {"a\rb\r", {"A", "B"}},               // CR alone ends a line
      {"a\r\r\nb", {"A", "", "B"}},
      {"x\r\n\n", {"X", ""}},               // only one LF belongs to CR
      {"a\n b\n", {"A", "B"}},                // a lone LF ends a line
      {"a\n\rb", {"A", "", "B"}},              // LF then CR: two line ends
      {"a\r\nb\nc", {"A", "B", "C"}},          // CR LF and LF mixed
      {"\tx\r\n", {"\tX"}},                 // a tab is no space
      {"ab\x1a\r\ncd", {"AB"}},             // 26 ends the text mid-line
      {"\x1a" "ab", {}},
      {"ab\r\x1a" "cd", {"AB"}},
      {"ab\r\n\x1a", {"AB"}},
      {long_line + "\r\nz", {"0123456789ABCDEFGHIJABCDEFGHIJ", "Z"}},
      {"     " + name28 + "\r\n", {UpStr(name28.substr(0, 25))}},
      {"\xe9t\xc9 \x84\r\n", {"\xe9T\xc9 \x84"}},  // only a to z change
      // UTF-8 with characters above 127: also its CP437 form, upper-cased
      // a to z only.
      {"bj\xc3\xb6rn\n", {"BJ\xc3\xb6RN", "BJ\x94RN"}},
      {"  \xc3\x89lan  \r\n", {"\xc3\x89LAN", "\x90LAN"}},
      {"plain\n", {"PLAIN"}},                  // ASCII only: one text
      {"bj\xc3rn\n", {"BJ\xc3RN"}},            // not UTF-8: as it stands
      {"\xe2\x82\xac\n", {"\xe2\x82\xac"}},     // the euro sign has no CP437 form
      {"\xc0\xb6x\n", {"\xc0\xb6X"}},          // an overlong form is no UTF-8
      // 30 characters of two bytes each: the CP437 form keeps all 30.
      {e_acute(30) + "\r\n", {e_acute(15), std::string(30, '\x82')}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ExclusionTexts(c.content), c.texts) << "content: " << c.content;
}

TEST(ExclusionTexts, LineEndSplitAcrossBuffers) {
  // A CR at the end of one buffer and its LF at the start of the next.
  ExclusionScan scan;
  Texts texts;
  ScanExclusionBytes(scan, "first\r", texts);
  ScanExclusionBytes(scan, "\nsecond 0123456789012345678901234", texts);
  ScanExclusionBytes(scan, "56789\r\n", texts);
  FinishExclusionScan(scan, texts);
  EXPECT_EQ(texts, (Texts{"FIRST", "SECOND 01234567890123456789012"}));
}

// The texts of content fed one byte at a time, so every mark, unit and
// surrogate pair is cut by a buffer's end.
Texts TextsByteByByte(std::string_view content) {
  ExclusionScan scan;
  Texts texts;
  for (char c : content) ScanExclusionBytes(scan, std::string_view(&c, 1), texts);
  FinishExclusionScan(scan, texts);
  return texts;
}

TEST(ExclusionTexts, ByteOrderMarksAndComposedForm) {
  // \x94 is o-umlaut in CP437; U+1F600 (a surrogate pair) has no CP437
  // form, nor has a surrogate without its pair (U+FFFD in its place).
  const struct {
    const char* what;
    std::string content;
    Texts texts;
  } cases[] = {
      {"UTF-8 mark", "\xEF\xBB\xBF" "bj\xC3\xB6rn\r\nx", {"BJ\xC3\xB6RN", "BJ\x94RN", "X"}},
      {"mark only", "\xEF\xBB\xBF", {}},
      {"a mark cut short is text", "\xEF\xBB" "a", {"\xEF\xBB" "A"}},
      {"a mark later is text", "a\n\xEF\xBB\xBF" "b", {"A", "\xEF\xBB\xBF" "B"}},
      {"UTF-16 LE", std::string("\xFF\xFE" "b\0j\0\xF6\0r\0n\0\r\0\n\0x\0", 18),
       {"BJ\xC3\xB6RN", "BJ\x94RN", "X"}},
      {"UTF-16 BE, byte 26 ends it", std::string("\xFE\xFF\0a\0\x1a\0b", 8), {"A"}},
      {"UTF-16 pair and lone halves",
       std::string("\xFF\xFE" "\x3D\xD8\x00\xDE" "a\0" "\n\0" "\x00\xDE" "b\0" "\n\0" "\x3D\xD8", 18),
       {"\xF0\x9F\x98\x80" "A", "\xEF\xBF\xBD" "B", "\xEF\xBF\xBD"}},
      {"UTF-16 odd last byte", std::string("\xFF\xFE" "a\0b", 5), {"A\xEF\xBF\xBD"}},
      {"combining mark", "bjo\xCC\x88rn", {"BJO\xCC\x88RN", "BJ\x94RN"}},
      {"Latin-1 stays bytes", "bj\xF6rn", {"BJ\xF6RN"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExclusionTexts(c.content), c.texts) << c.what;
    EXPECT_EQ(TextsByteByByte(c.content), c.texts) << c.what;
  }
}

TEST(IsExcluded, MatchesNameOrAltName) {
  struct Case {
    std::string content;
    UserRec user;
    bool excluded;
    const char* what;
  };
  const std::string alt31(31, 'Q');
  const Case cases[] = {
      {"", MakeUser("John Smith", ""), false, "empty file"},
      {"  john smith  \r\n", MakeUser("John Smith", "js"), true, "by name"},
      {"  john smith  \r\n", MakeUser("Other", "JOHN SMITH"), true, "by alt name"},
      {"  john smith  \r\n", MakeUser("John  Smith", ""), false, "inner spaces count"},
      {"  john smith  \r\n", MakeUser(" John Smith", ""), false, "names are not trimmed"},
      {"sysop\r\n\r\n", MakeUser("", "x"), true, "empty line, empty name"},
      {"sysop\r\n\r\n", MakeUser("Bob", ""), true, "empty line, empty alt name"},
      {"sysop\r\n", MakeUser("Bob", ""), false, "no empty line"},
      {"\xe9LAN\r\n", MakeUser("\xe9lan", ""), true, "same high byte"},
      {"\xe9LAN\r\n", MakeUser("\x90lan", ""), false, "high bytes keep their case"},
      {"\tTab\r\n", MakeUser("tab", ""), false, "tab is no space"},
      {"\tTab\r\n", MakeUser("\ttab", ""), true, "tab matches tab"},
      {"Ann\nBob\n", MakeUser("Ann", "x"), true, "LF line ends, first line"},
      {"Ann\nBob\n", MakeUser("x", "Bob"), true, "LF line ends, second line"},
      {"Ann\r\nBob\n", MakeUser("Bob", ""), true, "LF line appended to CR LF"},
      {"bj\xc3\xb6rn\n", MakeUser("Bj\x94rn", ""), true, "UTF-8 matches the CP437 name"},
      {"bj\xc3\xb6rn\n", MakeUser("BJ\x99RN", ""), false, "no case folding above 127"},
      {"Ann\x1a\r\nBob\r\n", MakeUser("ann", ""), true, "text before byte 26"},
      {"Ann\x1a\r\nBob\r\n", MakeUser("bob", ""), false, "nothing after byte 26"},
      {alt31 + "\r\n", MakeUser("x", alt31), false, "alt name above 30 never matches"},
      // A damaged length byte is taken as stored: 31 characters of a
      // 30-character field run into the bytes behind it.
      {std::string(30, 'A') + "\r\n", MakeUser(std::string(30, 'A'), "", 31), false,
       "damaged name length"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    ScopedChdir in(dir.path());
    dir.Write("EXCLUDE.DAT", c.content);
    ExclusionList list;
    EXPECT_EQ(IsExcluded(list, c.user), c.excluded) << c.what;
  }
}

TEST(IsExcluded, MissingFileExcludesNobody) {
  TempDir dir;
  ScopedChdir in(dir.path());
  ExclusionList list;
  EXPECT_FALSE(IsExcluded(list, MakeUser("", "")));
}

TEST(IsExcluded, LongFileReadThroughBuffers) {
  // Names on both sides of the 1024-byte buffer edges, one CR LF split.
  std::string content;
  while (content.size() < 1023) content += "filler name\r\n";
  content.resize(1023, 'x');
  content += "\r\nAcross The Edge\r\n";
  for (int i = 0; i < 300; ++i) content += "user " + std::to_string(i) + "\r\n";
  TempDir dir;
  ScopedChdir in(dir.path());
  dir.Write("EXCLUDE.DAT", content);
  ExclusionList list;
  EXPECT_TRUE(IsExcluded(list, MakeUser("across the edge", "")));
  EXPECT_TRUE(IsExcluded(list, MakeUser("USER 299", "")));
  EXPECT_FALSE(IsExcluded(list, MakeUser("user 300", "")));
  EXPECT_FALSE(IsExcluded(list, MakeUser("\nAcross The Edge", "")));
}

TEST(IsExcluded, TextsHeldInAtMostTwiceTheFileSize) {
  // Full-length distinct names at the number of slots where the table is
  // fullest and just after it has grown, and a file of repeats: what the
  // list holds, all of it counted at its capacity, stays under twice the
  // file's size, and every name is still found.
  for (int count : {49152, 49153, 200000}) {
    std::string content;
    char line[40];
    for (int i = 0; i < count; ++i) {
      std::snprintf(line, sizeof line, "Name%026d\r\n", i % 100000);
      content += line;
    }
    TempDir dir;
    ScopedChdir in(dir.path());
    dir.Write("EXCLUDE.DAT", content);
    ExclusionList list;
    LoadExclusions(list);
    const ExclusionTable& t = list.texts;
    const std::size_t held = t.texts.capacity() + t.slots.capacity() * sizeof t.slots[0] +
                             t.filter.capacity() * sizeof t.filter[0];
    EXPECT_LE(held, 2 * content.size()) << count;
    const int distinct = count < 100000 ? count : 100000;
    std::snprintf(line, sizeof line, "NAME%026d", distinct - 1);
    EXPECT_TRUE(IsExcluded(list, MakeUser(line, ""))) << count;
    EXPECT_EQ(t.Count(), static_cast<std::size_t>(distinct));
  }
}

}  // namespace
