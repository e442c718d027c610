// zarn_top -JSON: TOP10.JSON and TOP10.CSV beside the bulletins, read back
// with Python's json and csv modules (as a web front-end would read them)
// and held against the bulletins of the same run.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "lists_fixture.h"
#include "toplists/list_data.h"

namespace {

namespace fs = std::filesystem;

// The sample installation in the source tree; the test that uses it runs on a copy, because the
// program writes its bulletins and data files into the folder it is given.
const fs::path kSample = fs::path(ZARN_SOURCE_DIR) / "examples" / "sample-bbs";

// Reads both files strictly, checks that the CSV says what the JSON says,
// and prints the JSON's content one field set a line:
//   DOC generator TAB generated
//   LIST kind TAB title TAB bulletin TAB total
//   PLACE place TAB name TAB count TAB percent TAB placeholder
// Any fault ends it with a message and status 1.
const char kReadBack[] = R"PY(
import csv, io, json, sys
folder = sys.argv[1]
def fail(why):
    sys.stderr.write(why + "\n")
    sys.exit(1)
raw = open(folder + "/TOP10.JSON", "rb").read()
if raw.startswith(b"\xef\xbb\xbf"): fail("JSON has a BOM")
if b"\r" in raw: fail("JSON has a CR")
doc = json.loads(raw.decode("utf-8", "strict"))
text = open(folder + "/TOP10.CSV", "rb").read().decode("utf-8", "strict")
if not text.endswith("\r\n") or "\n" in text.replace("\r\n", ""): fail("CSV lines must end in CR LF")
rows = list(csv.reader(io.StringIO(text, newline=""), strict=True))
if rows[0] != ["kind", "title", "place", "name", "count", "percent", "placeholder", "generated"]:
    fail("CSV header: %r" % rows[0])
expected = []
for l in doc["lists"]:
    if [p["place"] for p in l["places"]] != list(range(1, 11)): fail("places of " + l["kind"])
    for p in l["places"]:
        name = ("'" + p["name"]) if p["name"][:1] in "=+-@" else p["name"]
        expected.append([l["kind"], l["title"], str(p["place"]), name, str(p["count"]),
                         str(p["percent"]), "true" if p["placeholder"] else "false", doc["generated"]])
if rows[1:] != expected: fail("CSV rows differ from the JSON: %r" % rows[1:])
out = ["DOC\t%s\t%s" % (doc["generator"], doc["generated"])]
for l in doc["lists"]:
    out.append("LIST\t%s\t%s\t%s\t%d" % (l["kind"], l["title"], l["bulletin"], l["total"]))
    for p in l["places"]:
        if type(p["count"]) is not int or type(p["percent"]) is not int or type(p["placeholder"]) is not bool:
            fail("types of %r" % p)
        out.append("PLACE\t%d\t%s\t%d\t%d\t%s" % (p["place"], p["name"], p["count"], p["percent"],
                                                 "true" if p["placeholder"] else "false"))
sys.stdout.buffer.write(("\n".join(out) + "\n").encode("utf-8"))
)PY";

// One place of a list, filled either from the data files by ReadBack or from a bulletin by
// BulletinPlaces, so that the two can be compared field by field. Both fill it by position, so the
// order of the members matters.
struct Place {
  std::string name;  // UTF-8
  long count = 0;
  int percent = 0;
  bool placeholder = false;
};

// ReadBack builds this by position from a LIST line, with places empty at first; the PLACE lines
// that follow then fill it.
struct List {
  std::string kind, title, bulletin;
  long total = 0;
  std::vector<Place> places;
};

struct Data {
  std::string generator, generated;
  std::vector<List> lists;
};

// Splits at tabs. An empty field between two tabs is kept, so a PLACE line with an empty name
// still gives six fields; an empty field after the last tab is dropped.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  for (std::string f; std::getline(in, f, '\t');) fields.push_back(f);
  return fields;
}

bool HavePython() { return Shell("python3 -c 'import csv, json' >/dev/null 2>&1") == 0; }

// The files in folder read back, or a failure with Python's message.
::testing::AssertionResult ReadBack(const TempDir& scratch, const std::string& folder, Data& data) {
  // The script and its two output files go to scratch, not to the folder being read. Results are
  // appended to data, so the caller passes a fresh Data for each reading.
  scratch.Write("read_back.py", kReadBack);
  int status = Shell("python3 '" + scratch.File("read_back.py") + "' '" + folder + "' >'" +
                     scratch.File("read_back.out") + "' 2>'" + scratch.File("read_back.err") + "'");
  // The script's strict checks all end here: a file that does not decode, a wrong line end, or a
  // CSV row unlike the JSON gives a nonzero status, and what Python wrote to its error output
  // becomes the failure message.
  if (status != 0) return ::testing::AssertionFailure() << scratch.Read("read_back.err");
  std::stringstream lines(scratch.Read("read_back.out"));
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> f = Fields(line);
    // The number of fields is checked with the tag, so a name holding a tab would make a PLACE
    // line of seven fields and fail as an unexpected line instead of shifting the counts.
    if (f[0] == "DOC" && f.size() == 3) {
      data.generator = f[1];
      data.generated = f[2];
    } else if (f[0] == "LIST" && f.size() == 5) {
      data.lists.push_back({f[1], f[2], f[3], std::stol(f[4]), {}});
    } else if (f[0] == "PLACE" && f.size() == 6 && !data.lists.empty()) {
      // The place number f[1] is not stored: the script has already checked that the places of
      // each list run from 1 to 10 in order, so places[p] is place p + 1. A PLACE line before the
      // first LIST line falls through to the failure.
      data.lists.back().places.push_back({f[2], std::stol(f[3]), std::stoi(f[4]), f[5] == "true"});
    } else {
      return ::testing::AssertionFailure() << "unexpected line: " << line;
    }
  }
  return ::testing::AssertionSuccess();
}

// The ten rows of a sample bulletin ("   1.  NAME(30)  COUNT(6)  PCT%"
// once the pipe colour codes are taken out), names as UTF-8.
std::vector<Place> BulletinPlaces(const std::string& bulletin) {
  std::vector<Place> places;
  static const std::regex kPipeCode(R"(\|\d\d)");
  // Name, count and percent are captured by fixed width (30, 6 and 3 bytes), so spaces inside a
  // name do no harm. The widths hold because a code page 437 letter is one byte; conversion to
  // UTF-8 must wait until after the match.
  static const std::regex kRow(R"(( |^)(\d+)\.  (.{30})  (.{6})  (.{3})%)");
  std::stringstream lines(bulletin);
  for (std::string line; std::getline(lines, line);) {
    // The colour codes must go before the match: one inside a row, such as "|09", would add three
    // characters and break the fixed widths.
    line = std::regex_replace(line, kPipeCode, "");
    std::smatch m;
    // Heading, border and footer lines do not have the shape of a row and are passed over; the
    // callers check that ten rows remain.
    if (!std::regex_search(line, m, kRow)) continue;
    std::string name = m[3].str();
    // Cuts the padding. For a name of blanks only, find_last_not_of gives npos, npos + 1 wraps to
    // 0, and the name becomes empty.
    name.erase(name.find_last_not_of(' ') + 1);
    // stol and stoi skip leading blanks and stop at trailing ones, so a count padded on either
    // side to six characters reads the same. A bulletin has no mark for a placeholder, hence the
    // fixed false.
    places.push_back({Cp437Text(name), std::stol(m[4].str()), std::stoi(m[5].str()), false});
  }
  return places;
}

TEST(ListsData, SampleDataAgreeWithTheBulletins) {
  if (!HavePython()) GTEST_SKIP() << "no python3 with json and csv: the data files are not read back";
  TempDir dir;
  fs::copy(kSample, dir.File("bbs"), fs::copy_options::recursive);
  // One run writes both bulletins and data files, so any difference between them comes from the
  // writing and not from changed user data.
  ProgramResult r = RunZarnTop(dir.File("bbs"), {"-ALL", "-JSON"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  Data data;
  ASSERT_TRUE(ReadBack(dir, dir.File("bbs"), data));
  EXPECT_EQ(data.generator, "ZARN_TOP 1.05");
  // The time differs from run to run, so only its form is checked: date, T, time to the second and
  // a numeric offset from UTC. A final Z in place of the offset would fail.
  EXPECT_TRUE(std::regex_match(data.generated,
                               std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)")))
      << data.generated;
  const char* kinds[] = {"callers", "posters", "uploaders", "downloaders"};
  const char* titles[] = {"Top 10 Callers", "Top 10 Posters", "Top 10 Uploaders",
                          "Top 10 Downloaders"};
  const char* bases[] = {"TOPCALL", "TOPPOST", "TOPUL", "TOPDL"};
  // An ASSERT, because the loop below indexes four lists; the same goes for the two size checks
  // before the ten places are compared.
  ASSERT_EQ(data.lists.size(), 4u);
  for (int k = 0; k < 4; ++k) {
    const List& list = data.lists[k];
    SCOPED_TRACE(list.kind);
    EXPECT_EQ(list.kind, kinds[k]);
    EXPECT_EQ(list.title, titles[k]);
    EXPECT_EQ(list.bulletin, bases[k]);
    for (const char* ext : {".ASC", ".ANS"}) {
      std::vector<Place> shown = BulletinPlaces(dir.Read("bbs/" + std::string(bases[k]) + ext));
      ASSERT_EQ(shown.size(), 10u) << ext;
      ASSERT_EQ(list.places.size(), 10u);
      // The total may be larger than the ten counts together, since users below tenth place can
      // add to it, but never smaller.
      long sum = 0;
      for (int p = 0; p < 10; ++p) {
        EXPECT_EQ(list.places[p].name, shown[p].name) << ext << " place " << p + 1;
        EXPECT_EQ(list.places[p].count, shown[p].count) << ext << " place " << p + 1;
        EXPECT_EQ(list.places[p].percent, shown[p].percent) << ext << " place " << p + 1;
        EXPECT_FALSE(list.places[p].placeholder);
        sum += list.places[p].count;
      }
      EXPECT_GE(list.total, sum);
    }
  }
  // Somebody's name has a code page 437 letter, which must come as UTF-8.
  EXPECT_EQ(data.lists[0].places[0].name, "Bj\u00f6rn Anderson");
}

TEST(ListsData, HostileNamesStayNamesAndEmptyPlacesSaySo) {
  if (!HavePython()) GTEST_SKIP() << "no python3 with json and csv: the data files are not read back";
  ListsInstallation inst;
  // Sends the callers' bulletin to a subfolder, to show that the data files follow the bulletin
  // and not the program's folder. The change reaches the program only through the WriteConfig call
  // that follows.
  inst.config.OutCallers.Assign("OUT\\TOPCALL");
  inst.WriteConfig();
  // The counts add up to 60 + 50 + 40 + 30 + 20 + 0 = 200, the total expected below, and they
  // descend, so the users take places 1 to 6 in the order written here.
  inst.WriteUsers({{.name = "|09|17Blue|16", .calls = 60},
                   {.name = "\x1b[2J\x1b]0;owned\x07", .calls = 50},
                   {.name = "=HYPERLINK(\"http://x\",\"y\")", .calls = 40},
                   {.name = "Doe, \"Johnny\" \\", .calls = 30},
                   {.name = "Bj\x94rn \xdb\xb0", .calls = 20},
                   {.name = "Nobody", .calls = 0}});
  inst.WriteTemplates("CALL", "", "|U1|N1\r\n", "");
  // Makes sure the folder OUT is there before the program runs.
  inst.dir.Write("OUT/.keep", "");
  ProgramResult r = inst.Run({"-TOPCALL", "-json"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ASSERT_TRUE(inst.dir.Exists("OUT/TOPCALL.ASC"));
  EXPECT_FALSE(inst.dir.Exists("TOP10.JSON")) << "the data go beside the callers' bulletin";
  Data data;
  ASSERT_TRUE(ReadBack(inst.dir, inst.dir.File("OUT"), data));
  ASSERT_EQ(data.lists.size(), 1u) << "only the list built";
  const List& list = data.lists[0];
  EXPECT_EQ(list.bulletin, "TOPCALL");
  EXPECT_EQ(list.total, 200);
  // Pipe codes stay in the name as text. Control bytes come out as the code page 437 glyphs: 0x1B
  // as a left arrow and 0x07 as a bullet, so no raw escape reaches a reader of the JSON. The
  // formula has no apostrophe here; only the CSV adds one.
  const std::vector<std::string> names = {
      "|09|17Blue|16", "\u2190[2J\u2190]0;owned\u2022", "=HYPERLINK(\"http://x\",\"y\")",
      "Doe, \"Johnny\" \\", "Bj\u00f6rn \u2588\u2591", "Nobody"};
  ASSERT_EQ(list.places.size(), 10u);
  for (int p = 0; p < 10; ++p) {
    SCOPED_TRACE("place " + std::to_string(p + 1));
    // The sixth user has no calls but is a real user, so a count of 0 does not by itself make a
    // placeholder; only places 7 to 10, which nobody fills, are marked.
    if (p < 6) {
      EXPECT_EQ(list.places[p].name, names[p]);
      EXPECT_FALSE(list.places[p].placeholder);
    } else {
      EXPECT_EQ(list.places[p].name, "<Not Available>");
      EXPECT_EQ(list.places[p].count, 0);
      EXPECT_TRUE(list.places[p].placeholder);
    }
  }
  // 60 of 200 calls is 30 percent; in the CSV row below, 40 of 200 gives 20.
  EXPECT_EQ(list.places[0].percent, 30);
  // The raw CSV line of the formula: quoted, a ' in front.
  EXPECT_NE(inst.dir.Read("OUT/TOP10.CSV")
                .find(",3,\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\",40,20,false,"),
            std::string::npos);
}

// Which switches ask for the files, which lists they hold, and that -JSON
// builds no list of its own.
TEST(ListsData, SwitchesAndTheListsInTheFiles) {
  // progress_lines counts the lists announced, kinds the lists in the files. They differ when a
  // list is built again: -TOPDL, -TOPCALL, -TOPDL announces three, but the JSON holds downloaders
  // and callers once each, in the order first built. An unknown switch gives status 1, yet the
  // files for the lists already built are still written.
  struct Case {
    std::vector<std::string> args;
    int status;
    int progress_lines;
    std::vector<std::string> kinds;  // in the JSON; none: no files
  } cases[] = {
      {{"-JSON"}, 1, 0, {}},
      {{"-ALL"}, 0, 4, {}},
      {{"-ALL", "-JSON"}, 0, 4, {"callers", "posters", "uploaders", "downloaders"}},
      {{"-Json", "-ALL", "-TOPUL"}, 0, 8, {"callers", "posters", "uploaders", "downloaders"}},
      {{"/json", "-TOPDL", "-TOPCALL", "-TOPDL"}, 0, 3, {"downloaders", "callers"}},
      {{"-TOPPOST", "-JSON", "-XYZ"}, 1, 1, {"posters"}},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    ListsInstallation inst;
    inst.WriteUsers({{.name = "A", .calls = 1, .posts = 2, .uploads = 3, .downloads = 4}});
    // All four lists get templates, since a case may build any of them.
    for (const char* key : {"CALL", "POST", "UL", "DL"}) inst.WriteTemplates(key, "", "|U1", "");
    ProgramResult r = inst.Run(c.args);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_EQ(r.out, "");
    std::size_t progress = 0;
    for (std::size_t at = r.err.find("Creating Top 10 "); at != std::string::npos;
         at = r.err.find("Creating Top 10 ", at + 1))
      ++progress;
    EXPECT_EQ(progress, static_cast<std::size_t>(c.progress_lines)) << r.err;
    EXPECT_EQ(r.err.find("\"-JSON\""), std::string::npos) << "no unknown switch";
    if (c.kinds.empty()) {
      EXPECT_FALSE(inst.dir.Exists("TOP10.JSON"));
      EXPECT_FALSE(inst.dir.Exists("TOP10.CSV"));
      if (c.status == 1) {
        EXPECT_NE(r.err.find("Usage: ZARN_TOP.EXE"), std::string::npos);
      }
      continue;
    }
    const std::string json = inst.dir.Read("TOP10.JSON");
    std::vector<std::string> kinds;
    // The kinds are picked from the raw text, so this test runs without Python. It relies on the
    // single space after the colon in the JSON. The comparison covers order as well as content.
    static const std::regex kKind("\"kind\": \"([a-z]+)\"");
    for (auto m = std::sregex_iterator(json.begin(), json.end(), kKind); m != std::sregex_iterator();
         ++m)
      kinds.push_back((*m)[1]);
    EXPECT_EQ(kinds, c.kinds) << json;
    EXPECT_TRUE(inst.dir.Exists("TOP10.CSV"));
  }
}

// A data file that cannot be written ends the run with the run-time error
// line of its step; the bulletins of the run are written by then, the old
// data files stay as they were and no temporary file is left.
TEST(ListsData, FailureKeepsThePreviousFiles) {
  // prepare sets up the obstacle and returns false where the system does not allow it, which skips
  // the case. prefix is a command put before the program's own; line is the whole expected
  // standard output.
  struct Case {
    const char* what;
    int status;
    const char* line;
    const char* reason;
    bool (*prepare)(ListsInstallation&);
    std::vector<std::string> prefix;
  } cases[] = {
      {"a folder where TOP10.CSV goes", 5, "Runtime error 005 at 0003:0008.\r\n",
       "cannot create TOP10.CSV",
       [](ListsInstallation& i) {
         // The old file has to go first, as a directory cannot be created over it.
         fs::remove(i.dir.File("TOP10.CSV"));
         return fs::create_directory(i.dir.File("TOP10.CSV"));
       },
       {}},
      {"an immutable TOP10.JSON", 5, "Runtime error 005 at 0003:0008.\r\n",
       "cannot create TOP10.JSON",
       [](ListsInstallation& i) {
         return MakeImmutable(i.dir.File("TOP10.JSON"));
       },
       {}},
      // The bulletin is far smaller than the limit, the JSON larger.
      {"a file-size limit below the JSON's size", 101, "Runtime error 101 at 0003:0009.\r\n",
       "cannot write TOP10.JSON", [](ListsInstallation&) { return true; },
       {"prlimit", "--fsize=600", "--"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ListsInstallation inst;
    inst.WriteOneCaller();
    // Written before prepare runs, because prepare may replace one of these files or lock it
    // against change.
    inst.dir.Write("TOP10.JSON", "old json");
    inst.dir.Write("TOP10.CSV", "old csv");
    if (!c.prepare(inst)) {
      std::printf("skipped \"%s\": needs root and chattr\n", c.what);
      continue;
    }
    ProgramResult r = RunZarnTop(inst.dir.path(), {"-TOPCALL", "-JSON"}, "", c.prefix);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.out, c.line);
    EXPECT_NE(r.err.find(std::string("zarn_top: ") + c.reason), std::string::npos) << r.err;
    EXPECT_EQ(inst.dir.Read("TOPCALL.ASC"), "h" + Pad30("A") + "f");
    // This holds in the first case too, where only TOP10.CSV is blocked: the JSON is not replaced
    // when its partner cannot be created, so the two files never come from different runs.
    EXPECT_EQ(inst.dir.Read("TOP10.JSON"), "old json");
    // In the first case TOP10.CSV is a folder and has no old content to compare.
    if (!fs::is_directory(inst.dir.File("TOP10.CSV"))) {
      EXPECT_EQ(inst.dir.Read("TOP10.CSV"), "old csv");
    }
    for (const std::string& name : DirectoryEntries(inst.dir.path()))
      EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    // An immutable file cannot be deleted even by root, so the flag must be cleared before the
    // temporary folder can be removed. The checks after the run are EXPECTs, so a failed one does
    // not skip this.
    ClearImmutable(inst.dir.File("TOP10.JSON"));
  }
}

}  // namespace
