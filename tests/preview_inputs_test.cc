// zarn_preview's inputs are opened by zarn_top's rules: as root it must
// not publish a root-only file through another user's link planted in the
// bulletin folder, wait on a FIFO, or read a device such as /dev/zero
// until memory runs out; and no byte of a name or a bulletin reaches the
// terminal or standard error as a control.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "preview_fixture.h"

namespace {

// The expected messages below spell this id out as "nobody (uid 65534)", so the two must change
// together, and the host must know the uid by that name.
constexpr uid_t kNobody = 65534;
const char kBulletin[] = "|14|17 TOP 10 \xdb\xb2\xb1\xb0|16\r\n";
// 1 << 20 is 1048576, the figure the "longer than" messages below quote, so a changed bound needs
// both edited.
constexpr std::size_t kInputLimit = 1 << 20;

TEST(PreviewInputs, RefusedInputsAreNamedAndNothingIsPublished) {
  struct Case {
    const char* what;
    std::function<bool(const TempDir&)> plant;  // false: cannot be set up here
    // Each '$' stands for the test folder's path, which is known only once the case has its own
    // TempDir.
    std::string message;
  };
  const Case cases[] = {
      {"another user's link to a root-only file",
       [](const TempDir& d) {
         if (!RunningAsRoot()) return false;
         d.Write("secret/CALL_HDR.ASC", "root:only:secret\n");
         ::chmod(d.File("secret/CALL_HDR.ASC").c_str(), 0600);
         // lchown changes the owner of the link itself. chown would follow it and hand the secret
         // file to nobody, leaving the link root's own.
         return ::symlink(d.File("secret/CALL_HDR.ASC").c_str(), d.File("TEXT/TOPX.ANS").c_str()) == 0 &&
                ::lchown(d.File("TEXT/TOPX.ANS").c_str(), kNobody, kNobody) == 0;
       },
       "cannot open TEXT/TOPX.ANS ($/TEXT/TOPX.ANS): symbolic link $/TEXT/TOPX.ANS belongs to "
       "nobody (uid 65534); links are followed only when they belong to root or to the user "
       "running zarn_preview (error 5)"},
      {"a hard link to a root-only file in another user's folder",
       [](const TempDir& d) {
         if (!RunningAsRoot()) return false;
         d.Write("secret/CALL_HDR.ASC", "root:only:secret\n");
         ::chmod(d.File("secret/CALL_HDR.ASC").c_str(), 0600);
         // The folder goes to nobody while the file stays root's, and the second name brings its
         // link count to 2, both of which the message reports.
         return ::chown(d.File("TEXT").c_str(), kNobody, kNobody) == 0 &&
                ::link(d.File("secret/CALL_HDR.ASC").c_str(), d.File("TEXT/TOPX.ANS").c_str()) == 0;
       },
       "cannot open TEXT/TOPX.ANS ($/TEXT/TOPX.ANS): $/TEXT/TOPX.ANS has 2 hard links and belongs to "
       "root (uid 0), not to the owner of its folder, nobody (uid 65534); a file of several hard "
       "links is read or replaced only when it belongs to the owner of its folder (error 5)"},
      {"a FIFO without a writer",
       [](const TempDir& d) { return ::mkfifo(d.File("TEXT/TOPX.ANS").c_str(), 0644) == 0; },
       "cannot open TEXT/TOPX.ANS ($/TEXT/TOPX.ANS): access denied (error 5)"},
      {"a link to /dev/zero",
       [](const TempDir& d) { return ::symlink("/dev/zero", d.File("TEXT/TOPX.ANS").c_str()) == 0; },
       "cannot read TEXT/TOPX.ANS: longer than 1048576 bytes, which no bulletin is"},
      {"a file past the bound",
       [](const TempDir& d) {
         // One byte past the bound, 1048577 in all, is the smallest file that must be refused.
         d.Write("TEXT/TOPX.ANS", std::string(kInputLimit + 1, ' '));
         return true;
       },
       "cannot read TEXT/TOPX.ANS: longer than 1048576 bytes, which no bulletin is"},
      {"a folder",
       [](const TempDir& d) { return ::mkdir(d.File("TEXT/TOPX.ANS").c_str(), 0755) == 0; },
       "cannot open TEXT/TOPX.ANS ($/TEXT/TOPX.ANS): access denied (error 5)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    // Written before the plant runs, since the plants put their entry into TEXT without making
    // that folder themselves.
    dir.Write("TEXT/TOPCALL.ANS", kBulletin);
    dir.Write("web/TOPX.html", "old page");
    if (!c.plant(dir)) {
      std::printf("[  SKIPPED ] %s: needs root to give a link to another user\n", c.what);
      continue;
    }
    // Taken after planting, so the planted entry counts as already there and only what the runs
    // add can differ.
    const std::vector<std::string> before = Tree(dir.path());
    std::string message = c.message;
    for (std::size_t at; (at = message.find('$')) != std::string::npos;) message.replace(at, 1, dir.path());
    // The page and the picture of the nightly script; the other bulletin
    // is still published.
    for (const char* format : {"--html", "--png"}) {
      // The refused input comes first, so the run must go on past it to publish TOPCALL and still
      // end with status 1.
      ProgramResult p = RunPreview(dir, {format, "-o", "web", "TEXT/TOPX.ANS", "TEXT/TOPCALL.ANS"});
      EXPECT_EQ(p.status, 1) << format << " " << p.err;
      // One line, naming the file; the reason may say more (a link's owner).
      EXPECT_EQ(p.err.rfind("zarn_preview: " + message, 0), 0u) << format << " " << p.err;
      // The message is compared only as a prefix, so this count is what shows that the good
      // bulletin adds no line of its own.
      EXPECT_EQ(std::count(p.err.begin(), p.err.end(), '\n'), 1) << p.err;
    }
    ProgramResult p = RunPreview(dir, {"TEXT/TOPX.ANS"});
    EXPECT_EQ(p.status, 1) << p.err;
    EXPECT_EQ(p.out, "");
    // Tree compares names only. An overwritten page would keep its name, so its content is read as
    // well.
    EXPECT_EQ(dir.Read("web/TOPX.html"), "old page");
    std::vector<std::string> after = before;
    after.insert(after.end(), {"web/TOPCALL.html", "web/TOPCALL.png"});
    // Tree returns sorted names, so the expected list has to be sorted again after the two are
    // appended.
    std::sort(after.begin(), after.end());
    EXPECT_EQ(Tree(dir.path()), after) << "only the other bulletin's page and picture are new";
  }
}

TEST(PreviewInputs, AnInputOfTheBoundIsRead) {
  TempDir dir;
  // The text before the mark is exactly 1048576 bytes and the mark makes it 1048577, so a reader
  // that measured only up to the mark would accept this file.
  dir.Write("BIG.ANS", std::string(kInputLimit, ' ') + "\x1a");
  dir.Write("FULL.ANS", std::string(kInputLimit, ' '));
  ProgramResult p = RunPreview(dir, {"--ansi", "FULL.ANS"});
  EXPECT_EQ(p.status, 0) << p.err;
  p = RunPreview(dir, {"--ansi", "BIG.ANS"});
  EXPECT_EQ(p.status, 1) << "the end-of-file mark is a byte of the file too";
}

// Every ESC in the terminal text starts an SGR sequence, and no other
// byte below 32 but the line end is there.
bool OnlyColourSequences(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Where char is signed, the bytes of UTF-8 block characters are negative and would pass for
    // controls below 0x20 without this cast.
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n') continue;
    if (c == 0x7f) return false;
    if (c >= 0x20) continue;
    if (c != 0x1b || i + 1 >= text.size() || text[i + 1] != '[') return false;
    // For "\x1b[0;93;44m" with the ESC at 0, the search starts at 2 and stops at the 'm' at 9. The
    // loop then goes on at 10. Any other final byte, or none, fails the text.
    std::size_t end = text.find_first_not_of("0123456789;", i + 2);
    if (end == std::string::npos || text[end] != 'm') return false;
    i = end;
  }
  return true;
}

bool HasRawControl(const std::string& text) {
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    // The line end is allowed because messages end with one. Tab and carriage return count as raw
    // controls, while bytes from 0x80 up are not looked at.
    if ((c < 0x20 && c != '\n') || c == 0x7f) return true;
  }
  return false;
}

TEST(PreviewInputs, NoControlByteReachesTheTerminalOrStandardError) {
  TempDir dir;
  // Every byte a bulletin may hold before its end-of-file mark.
  std::string all;
  // Byte 26 is left out because it is the end-of-file mark, and what follows it would not be
  // tested. That leaves 255 bytes, with ESC followed directly by byte 28, so it begins no valid
  // sequence.
  for (int b = 0; b < 256; ++b)
    if (b != 26) all += static_cast<char>(b);
  // The literal is split because a hex escape takes every hex digit that follows, and "\x9b31"
  // would be read as one value too large for a char.
  const std::string hostile = "T\x1b]2;PWNED\x07X\x9b" "31m.ANS";
  dir.Write(hostile, all + "\x1b]0;TITLE\x07\x1bP1;2|x\x1b\\" + all);
  ProgramResult p = RunPreview(dir, {hostile});
  EXPECT_EQ(p.status, 0) << p.err;
  EXPECT_TRUE(OnlyColourSequences(p.out)) << p.out;
  EXPECT_EQ(p.out.find("TITLE"), std::string::npos) << "an OSC string is skipped whole";

  // Names in every message: escaped, each control byte shown as \xNN.
  const std::string shown = "T\\x1b]2;PWNED\\x07X\\x9b31m.ANS";
  // expect is only a part of the message, while the check for raw controls covers the whole of
  // standard error.
  struct Case {
    std::vector<std::string> args;
    std::string expect;
  };
  const Case cases[] = {
      {{"--html", "-o", "web", "missing" + hostile}, "cannot open missing" + shown},
      {{"--html", "-o", "nowhere\x1b[2J/", hostile}, "cannot write nowhere\\x1b[2J/"},
      {{"--ansi", "-o", hostile, hostile}, shown + " is the input " + shown + "; not replaced"},
      {{"--html", "-o", "web", hostile, "./" + hostile}, " would both be written as web/" +
                                                             std::string("T\\x1b]2;PWNED\\x07X\\x9b31m.html")},
      {{"--bogus\x1b]2;X\x07"}, "unknown option --bogus\\x1b]2;X\\x07"},
  };
  ::mkdir(dir.File("web").c_str(), 0755);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expect);
    p = RunPreview(dir, c.args);
    // Only a failure is asked for here, as the cases mix usage errors with refused files and these
    // end with different statuses.
    EXPECT_NE(p.status, 0);
    EXPECT_NE(p.err.find(c.expect), std::string::npos) << p.err;
    EXPECT_FALSE(HasRawControl(p.err)) << p.err;
  }
  // One case names the bulletin as its own output, so its bytes must still be the ones written at
  // the start.
  EXPECT_EQ(dir.Read(hostile), all + "\x1b]0;TITLE\x07\x1bP1;2|x\x1b\\" + all);
  EXPECT_EQ(DirectoryEntries(dir.File("web")), std::vector<std::string>{});
}

}  // namespace
