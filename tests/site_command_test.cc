// zarn_site end to end: the sample BBS published as a site (the files,
// one font file for every page, the pictures at 1x and 2x, the link
// previews), a list that was not built tonight, the failures that keep the
// previous site whole, and runs killed at random points that always leave
// the site of one night.  The browser's view of the site is checked by
// tests/web/site_check.mjs.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "png_fixture.h"
#include "support/child_process.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

const std::string kSample = std::string(ZARN_SOURCE_DIR) + "/examples/sample-bbs";

// zarn_site in the installation folder bbs, no terminal, no input.
ProgramResult RunSite(const TempDir& dir, const std::vector<std::string>& args, const std::string& bbs = "bbs") {
  return RunCaptured(dir, dir.File(bbs), ShellQuoted(ZARN_SITE_BINARY), args);
}

// A copy of the sample BBS in dir/bbs with its eight bulletins and the
// lists' data, as `zarn_top -ALL -JSON` leaves them.
void MakeNight(const TempDir& dir) {
  const std::string bbs = ShellQuoted(dir.File("bbs"));
  ASSERT_EQ(Shell("cp -r " + ShellQuoted(kSample) + " " + bbs), 0);
  ASSERT_EQ(Shell("cd " + bbs + " && " + ShellQuoted(ZARN_TOP_BINARY) +
                  " -ALL -JSON </dev/null >/dev/null 2>&1"),
            0);
  ASSERT_TRUE(dir.Exists("bbs/TOP10.JSON"));
}

std::set<std::string> Files(const std::string& folder) {
  std::set<std::string> names;
  for (const std::string& name : DirectoryEntries(folder)) names.insert(name);
  return names;
}

const std::set<std::string> kWholeSite = {
    "TOP10.CSV",         "TOP10.JSON",     "callers-2x.png",  "callers.html",     "callers.png",
    "downloaders-2x.png", "downloaders.html", "downloaders.png", "index.html",   "posters-2x.png",
    "posters.html",      "posters.png",    "site.css",        "uploaders-2x.png", "uploaders.html",
    "uploaders.png",     "zarn-vga.ttf"};

std::string Published(const TempDir& dir, const std::string& name) {
  char link[256] = {};
  return ::readlink(dir.File(name).c_str(), link, sizeof link - 1) > 0 ? link : "";
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(SiteCommand, PublishesTheSampleAsAWholeSite) {
  TempDir dir;
  MakeNight(dir);
  ProgramResult run = RunSite(dir, {"-o", dir.File("www"), "--title", "Zarnwood <Station> BBS"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(Files(dir.File("www")), kWholeSite);

  // The site is a link to the night's folder beside it.
  char link[256] = {};
  ASSERT_GT(::readlink(dir.File("www").c_str(), link, sizeof link - 1), 0);
  EXPECT_EQ(std::string(link).rfind(".www.site-", 0), 0u) << link;

  const std::string index = dir.Read("www/index.html");
  EXPECT_NE(index.find("<title>Zarnwood &lt;Station&gt; BBS</title>"), std::string::npos);
  EXPECT_NE(index.find("<html lang=\"en\">"), std::string::npos);
  for (const char* page : {"callers.html", "posters.html", "uploaders.html", "downloaders.html"})
    EXPECT_NE(index.find(std::string("href=\"") + page + "\""), std::string::npos) << page;
  EXPECT_NE(index.find("href=\"TOP10.JSON\""), std::string::npos);
  EXPECT_NE(index.find("href=\"TOP10.CSV\""), std::string::npos);
  EXPECT_EQ(Count(index, "<table"), 4u);
  EXPECT_EQ(Count(index, "aria-hidden=\"true\" inert"), 4u);
  EXPECT_EQ(index.find("<script"), std::string::npos);
  // The data is copied as it was read.
  EXPECT_EQ(dir.Read("www/TOP10.JSON"), dir.Read("bbs/TOP10.JSON"));
  EXPECT_EQ(dir.Read("www/TOP10.CSV"), dir.Read("bbs/TOP10.CSV"));

  // The font once, as its own file, named by the one style sheet; no page
  // embeds it or fetches anything from elsewhere.
  EXPECT_EQ(dir.Read("www/zarn-vga.ttf").substr(0, 4), std::string("\0\1\0\0", 4));
  EXPECT_NE(dir.Read("www/site.css").find("url(zarn-vga.ttf)"), std::string::npos);
  for (const char* page : {"index.html", "callers.html", "downloaders.html"}) {
    const std::string html = dir.Read(std::string("www/") + page);
    EXPECT_EQ(html.find("base64"), std::string::npos) << page;
    EXPECT_EQ(html.find("http"), std::string::npos) << page;
    EXPECT_NE(html.find("<link rel=\"stylesheet\" href=\"site.css\">"), std::string::npos) << page;
  }

  // Link previews without --url name the picture relative to the page.
  const std::string callers = dir.Read("www/callers.html");
  EXPECT_NE(callers.find("<meta property=\"og:image\" content=\"callers.png\">"), std::string::npos);
  EXPECT_NE(callers.find("srcset=\"callers.png 1x, callers-2x.png 2x\""), std::string::npos);
  EXPECT_NE(callers.find("<meta name=\"twitter:card\" content=\"summary_large_image\">"), std::string::npos);

  // The 2x picture is the 1x one with every pixel doubled.
  for (const char* kind : {"callers", "uploaders"}) {
    Image one, two;
    ASSERT_TRUE(DecodePng(dir.Read(std::string("www/") + kind + ".png"), one)) << kind;
    ASSERT_TRUE(DecodePng(dir.Read(std::string("www/") + kind + "-2x.png"), two)) << kind;
    EXPECT_EQ(one.width, 640);
    ASSERT_EQ(two.width, 2 * one.width);
    ASSERT_EQ(two.height, 2 * one.height);
    EXPECT_EQ(PixelsNotDoubled(one, two), 0) << kind;
    EXPECT_NE(callers.find("height=\"" + std::to_string(one.height) + "\""), std::string::npos);
  }
}

TEST(SiteCommand, AbsolutePictureAddressesWithUrl) {
  TempDir dir;
  MakeNight(dir);
  ProgramResult run = RunSite(dir, {"-o", dir.File("www"), "--url", "https://bbs.example.org/top"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string posters = dir.Read("www/posters.html");
  EXPECT_NE(posters.find("<meta property=\"og:image\" content=\"https://bbs.example.org/top/posters.png\">"),
            std::string::npos);
  EXPECT_NE(posters.find("<meta name=\"twitter:image\" content=\"https://bbs.example.org/top/posters.png\">"),
            std::string::npos);
  // Only http(s) addresses that cannot leave the attribute.
  for (const char* bad : {"javascript:alert(1)", "https://x.org/\"><b>", "https://x.org/a b", "top"}) {
    ProgramResult refused = RunSite(dir, {"-o", dir.File("other"), "--url", bad});
    EXPECT_EQ(refused.status, 2) << bad;
    EXPECT_NE(refused.err.find("--url takes an http:// or https:// address"), std::string::npos) << refused.err;
    EXPECT_FALSE(dir.Exists("other")) << bad;
  }
}

// A list that was not built tonight gets no page and no pictures; the
// index says so; the page it had the night before is gone.
TEST(SiteCommand, AListNotBuiltTonightIsLeftOutAndSaidSo) {
  struct Case {
    const char* name;
    std::string prepare;  // shell, in bbs
    const char* kind;
    const char* reason;
  };
  const Case cases[] = {
      // prepare "" drops the list from TOP10.JSON.
      {"bulletin missing", "rm TOPUL.ANS", "uploaders", "its bulletin TOPUL.ANS is missing"},
      {"bulletin of an earlier night", "touch -d '2 days ago' TOPDL.ANS", "downloaders",
       "its bulletin TOPDL.ANS is older than the data of TOP10.JSON"},
      {"bulletin of a later run without -JSON", "touch -d '2 days ago' TOP10.JSON", "",
       "is newer than TOP10.JSON (a run without -JSON)"},
      {"data of another bulletin",
       "sed -i 's/\"bulletin\": \"TOPPOST\"/\"bulletin\": \"OLDPOST\"/' TOP10.JSON", "posters",
       "TOP10.JSON names the bulletin OLDPOST, not TOPPOST"},
      {"data without the list", "", "uploaders", "TOP10.JSON holds no data for it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    MakeNight(dir);
    ASSERT_EQ(RunSite(dir, {"-o", dir.File("www")}).status, 0);
    if (!c.prepare.empty()) {
      ASSERT_EQ(Shell("cd " + ShellQuoted(dir.File("bbs")) + " && " + c.prepare), 0);
    } else {
      // The run that built the data did not build this list.
      nlohmann::json data = nlohmann::json::parse(dir.Read("bbs/TOP10.JSON"));
      auto& lists = data["lists"];
      for (auto it = lists.begin(); it != lists.end();)
        it = (*it)["kind"] == c.kind ? lists.erase(it) : it + 1;
      dir.Write("bbs/TOP10.JSON", data.dump(2));
    }
    ProgramResult run = RunSite(dir, {"-o", dir.File("www")});
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    std::set<std::string> files = Files(dir.File("www"));
    EXPECT_TRUE(files.count("index.html"));
    if (*c.kind) {
      for (const char* suffix : {".html", ".png", "-2x.png"})
        EXPECT_FALSE(files.count(std::string(c.kind) + suffix)) << c.kind << suffix;
      EXPECT_TRUE(files.count("callers.html"));
    }
    const std::string index = dir.Read("www/index.html");
    EXPECT_NE(index.find("Not built tonight: "), std::string::npos);
    EXPECT_NE(index.find(c.reason), std::string::npos);
  }
  // Without TOP10.JSON no list is built, and the index says that too.
  TempDir dir;
  MakeNight(dir);
  ASSERT_EQ(Shell("rm " + ShellQuoted(dir.File("bbs/TOP10.JSON"))), 0);
  ProgramResult run = RunSite(dir, {"-o", dir.File("www")});
  EXPECT_EQ(run.status, 3) << run.err;
  EXPECT_EQ(Files(dir.File("www")), (std::set<std::string>{"index.html", "site.css", "zarn-vga.ttf"}));
  EXPECT_NE(dir.Read("www/index.html").find("No data: TOP10.JSON is missing."), std::string::npos);
}


// A run that fails names the file, ends with 1 and leaves the site of the
// night before exactly as it was.
TEST(SiteCommand, AFailureKeepsThePreviousSiteWhole) {
  TempDir dir;
  MakeNight(dir);
  ASSERT_EQ(RunSite(dir, {"-o", dir.File("www"), "--title", "Night 1"}).status, 0);
  const std::string night1 = Published(dir, "www");
  const std::string index1 = dir.Read("www/index.html");
  auto unchanged = [&](const char* why) {
    EXPECT_EQ(Published(dir, "www"), night1) << why;
    EXPECT_EQ(dir.Read("www/index.html"), index1) << why;
    EXPECT_EQ(Files(dir.File("www")), kWholeSite) << why;
  };

  dir.Write("bbs/TOP10.JSON", "{\"generator\": \"ZARN_TOP 1.05\", \"lists\": [");
  ProgramResult run = RunSite(dir, {"-o", dir.File("www"), "--title", "Night 2"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("zarn_site: TOP10.JSON (" + dir.File("bbs/TOP10.JSON") + "): not valid JSON"),
            std::string::npos)
      << run.err;
  unchanged("broken JSON");

  dir.Write("bbs/TOP10.JSON", "{\"generator\": \"x\", \"generated\": \"2026-12-25T04:30:00+01:00\", "
                              "\"lists\": [{\"kind\": \"callers\", \"title\": \"T\", \"bulletin\": \"TOPCALL\", "
                              "\"total\": 1, \"places\": []}]}");
  run = RunSite(dir, {"-o", dir.File("www")});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("list 1: \"places\" does not hold 10 places"), std::string::npos) << run.err;
  unchanged("places missing");

  // A FIFO as a bulletin is refused at once (the DOS file layer's rule).
  MakeNight(dir);  // the copy is there: only the data again
  ASSERT_EQ(Shell("cd " + ShellQuoted(dir.File("bbs")) + " && rm TOPPOST.ANS && mkfifo TOPPOST.ANS"), 0);
  run = RunSite(dir, {"-o", dir.File("www")});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("TOPPOST.ANS"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("access denied (error 5)"), std::string::npos) << run.err;
  unchanged("FIFO");
}

TEST(SiteCommand, WhatIsNotItsOwnIsRefused) {
  TempDir dir;
  MakeNight(dir);
  // A folder of that name (the hand-written publish folder of before) is
  // the sysop's: left alone.
  dir.Write("www/old.html", "mine");
  ProgramResult run = RunSite(dir, {"-o", dir.File("www")});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find(dir.File("www") + " is a folder that zarn_site did not make"), std::string::npos)
      << run.err;
  EXPECT_EQ(dir.Read("www/old.html"), "mine");
  // A link to somewhere else.
  ASSERT_EQ(::symlink("/etc", dir.File("etc-link").c_str()), 0);
  run = RunSite(dir, {"-o", dir.File("etc-link")});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("is a symbolic link to /etc, not to a folder zarn_site made"), std::string::npos)
      << run.err;
  // A second run while one is at work (it holds the lock beside the site).
  ASSERT_EQ(RunSite(dir, {"-o", dir.File("busy")}).status, 0);
  const std::string before = Published(dir, "busy");
  int lock = ::open(dir.File(".busy.site-lock").c_str(), O_RDWR);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);
  run = RunSite(dir, {"-o", dir.File("busy")});
  ::close(lock);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("another zarn_site is publishing " + dir.File("busy") + " just now"), std::string::npos)
      << run.err;
  EXPECT_EQ(Published(dir, "busy"), before);
  // A folder that does not exist.
  run = RunSite(dir, {"-o", dir.File("no/such/www")});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("cannot open the folder " + dir.File("no/such")), std::string::npos) << run.err;
  // No ZARN_TOP.CFG, and usage errors.
  dir.Write("empty/x", "");
  run = RunSite(dir, {"-o", dir.File("site")}, "empty");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("no ZARN_TOP.CFG in " + dir.File("empty")), std::string::npos) << run.err;
  EXPECT_EQ(RunSite(dir, {"-o", dir.File("site"), "--title", "\xff"}).status, 2);
  EXPECT_EQ(RunSite(dir, {}).status, 2);
  EXPECT_EQ(RunSite(dir, {"-o"}).status, 2);
  EXPECT_EQ(RunSite(dir, {"--bogus", "-o", "x"}).status, 2);
}

TEST(SiteCommand, ControlBytesInNamesAreShownEscaped) {
  TempDir dir;
  MakeNight(dir);
  // The Top Callers name in ZARN_TOP.CFG (offset 102, length byte first)
  // with an escape byte: the data's folder is named in the message.
  std::string cfg = dir.Read("bbs/ZARN_TOP.CFG");
  const std::string name = "X\x1b[2J\\TOPCALL";
  cfg[102] = static_cast<char>(name.size());
  cfg.replace(103, name.size(), name);
  dir.Write("bbs/ZARN_TOP.CFG", cfg);
  ASSERT_EQ(Shell("mkdir " + ShellQuoted(dir.File("bbs/X\x1b[2J")) + " && mkfifo " +
                  ShellQuoted(dir.File("bbs/X\x1b[2J/TOP10.JSON"))),
            0);
  ProgramResult run = RunSite(dir, {"-o", dir.File("www")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("X\\x1b[2J"), std::string::npos) << run.err;
}

TEST(SiteCommand, PublishingFailsWithTheFolderNamedWhenItCannotWrite) {
  if (!RunningAsRoot()) GTEST_SKIP() << "chattr +i needs root";
  TempDir dir;
  MakeNight(dir);
  ASSERT_EQ(Shell("mkdir " + ShellQuoted(dir.File("out"))), 0);
  ASSERT_EQ(RunSite(dir, {"-o", dir.File("out/www")}).status, 0);
  const std::string night1 = Published(dir, "out/www");
  if (!MakeImmutable(dir.File("out"))) GTEST_SKIP() << "chattr +i is not supported on this file system";
  ProgramResult run = RunSite(dir, {"-o", dir.File("out/www")});
  ClearImmutable(dir.File("out"));
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find(dir.File("out")), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("; the site is as it was"), std::string::npos) << run.err;
  EXPECT_EQ(Published(dir, "out/www"), night1);
  EXPECT_EQ(Files(dir.File("out/www")), kWholeSite);
}

// What a visitor can find at the site: one night's whole site (every file,
// every page of the same run) or, before the first run, nothing.
void ExpectOneWholeNight(const TempDir& dir, int round) {
  const std::string site = dir.File("out/www");
  struct stat st;
  if (::lstat(site.c_str(), &st) != 0) return;  // the first run never got there
  ASSERT_TRUE(S_ISLNK(st.st_mode)) << "round " << round;
  ASSERT_EQ(Files(site), kWholeSite) << "round " << round;
  const std::string index = dir.Read("out/www/index.html");
  std::size_t at = index.find("<h1>Night ");
  ASSERT_NE(at, std::string::npos) << "round " << round;
  const std::string night = index.substr(at + 4, index.find("</h1>", at) - at - 4);
  for (const char* page : {"callers.html", "posters.html", "uploaders.html", "downloaders.html"}) {
    const std::string html = dir.Read(std::string("out/www/") + page);
    EXPECT_NE(html.find(">" + night + "</a>"), std::string::npos) << "round " << round << " " << page;
    EXPECT_EQ(html.substr(html.size() - 8), "</html>\n") << "round " << round << " " << page;
  }
  EXPECT_EQ(index.substr(index.size() - 8), "</html>\n") << "round " << round;
}

TEST(SiteCommand, KilledAtAnyPointTheSiteIsOneWholeNight) {
  TempDir dir;
  MakeNight(dir);
  ASSERT_EQ(Shell("mkdir " + ShellQuoted(dir.File("out"))), 0);
  // How long a whole run takes here, to spread the kills over it.
  auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(RunSite(dir, {"-o", dir.File("out/www"), "--title", "Night 0"}).status, 0);
  const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
  Shell("rm -rf " + ShellQuoted(dir.File("out")) + " && mkdir " + ShellQuoted(dir.File("out")));

  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<long> delay(0, whole.count() * 3 / 2);
  const std::string bbs = dir.File("bbs");
  for (int round = 1; round <= 30; ++round) {
    std::string title = "Night " + std::to_string(round);
    std::string target = dir.File("out/www");
    pid_t pid = StartChild([&] {
      int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
      if (::chdir(bbs.c_str()) != 0) return 126;
      ::execl(ZARN_SITE_BINARY, ZARN_SITE_BINARY, "-o", target.c_str(), "--title", title.c_str(),
              static_cast<char*>(nullptr));
      return 127;
    });
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
    ::kill(pid, SIGKILL);
    WaitForChild(pid);
    ExpectOneWholeNight(dir, round);
    if (HasFatalFailure()) return;
  }
  // The next run that gets through clears what the killed ones left.
  ASSERT_EQ(RunSite(dir, {"-o", dir.File("out/www"), "--title", "Night 31"}).status, 0);
  ExpectOneWholeNight(dir, 31);
  EXPECT_EQ(Files(dir.File("out")), (std::set<std::string>{".www.site-lock", Published(dir, "out/www"), "www"}));
}

}  // namespace
