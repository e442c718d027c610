/*
 * Drives ConfigScreen with scripted keys on an in-memory console, then looks at the drawn cells,
 * the record and the saved file. A script that runs out before the quit command ends in
 * KeysExhausted, which stops the screen while it waits for a key and leaves its cells to be
 * examined. Tests of drawing and editor placement rely on that, while the parameterised cases run
 * through to the save and compare whole records byte for byte. The record belongs to the fixture
 * and carries its edits from one run to the next within a test, unless the test resets it.
 */
#include "config/config_screen.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>

#include "console/console.h"
#include "support/memory_console.h"
#include "support/temp_dir.h"

namespace {

// A key without a character arrives as two codes, 0 and then the scan code. The screen passes over
// the 0 and takes the second as a character: 81 is 'Q', so PgDn quits.
std::string Scan(int code) { return std::string{'\0', static_cast<char>(code)}; }
const std::string kEnter = "\r", kEsc = "\x1b", kBs = "\b";
const std::string kPgDn = Scan(81);

// Clearing a field takes one for each old character: 10 for "C:\QUORVA\", 13 for "/srv/bbs/top/",
// 7 for "TOPCALL".
std::string Backspaces(int n) { return std::string(static_cast<std::size_t>(n), '\b'); }

ConfigRec SampleConfig() {
  // Zeroed first, so the bytes behind short texts are known and whole records can be compared.
  ConfigRec c{};
  // A fixed template directory keeps the expected rows independent of where the tests run.
  FillDefaults(c, "/srv/bbs/top/");
  return c;
}

std::string Bytes(const ConfigRec& c) {
  return std::string(reinterpret_cast<const char*>(&c), sizeof c);
}

// Rows count from 1, the cell array from 0. Trailing blanks are cut, so the prompt's last space
// never shows. On a blank row the search gives npos, npos + 1 wraps to 0, and the result is empty.
std::string RowText(int row) {
  std::string s;
  for (const ScreenCell& cell : ConsoleScreen().cells[row - 1])
    s += static_cast<char>(cell.ch);
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

std::uint8_t Attr(int column, int row) {
  return ConsoleScreen().cells[row - 1][column - 1].attr;
}

// A cell and the attribute it must have.
struct CellAttr {
  int column, row;
  std::uint8_t attr;
};

void ExpectAttrs(std::initializer_list<CellAttr> cells) {
  for (const CellAttr& c : cells)
    EXPECT_EQ(Attr(c.column, c.row), c.attr) << "column " << c.column << ", row " << c.row;
}

// Runs the screen in a scratch directory; true when it returned (saved),
// false when it still wanted keys.
class ConfigScreenTest : public testing::Test {
 protected:
  // dir_ is declared before chdir_, so the directory exists when it is entered, and chdir_ is
  // destroyed first.
  ConfigScreenTest() : chdir_(dir_.path()) {}

  bool Run(const std::string& keys) {
    StartMemoryConsole(keys);
    // Full size, which keeps the notice off row 2.
    SetMemoryConsoleSize(kScreenColumns, kScreenRows);
    // The first clear uses the attribute in force, and a finished run leaves 9 behind. Setting 7
    // gives each run the same start and marks cells that nothing has drawn on.
    ConsoleAttr = 7;
    try {
      ConfigScreen(config_);
      return true;
    } catch (const KeysExhausted&) {
      // The exception unwinds ConfigScreen, whose guards remove the key hook and the full-screen
      // mode, so another run can follow.
      return false;
    }
  }

  std::string Saved() const { return dir_.Read(kConfigFileName); }

  TempDir dir_;
  ScopedChdir chdir_;
  ConfigRec config_ = SampleConfig();
};

TEST_F(ConfigScreenTest, DrawsEveryRowInItsAttribute) {
  ASSERT_FALSE(Run(""));
  // Index 0 is row 1. The characters \xb2 and \xb0 are 178 and 176, the default bar characters;
  // half the length of 20 gives ten of each.
  const char* rows[] = {
      "ZARN_TOP v1.05 Configuration",
      "",
      "!. Path to QUORVA.DAT      : C:\\QUORVA\\",
      "#. Path to template files  : /srv/bbs/top/",
      "",
      "A. Top 10 Callers File     : TOPCALL",
      "B. Top 10 Msg Poster File  : TOPPOST",
      "C. Top 10 Uploaders File   : TOPUL",
      "D. Top 10 Downloaders File : TOPDL",
      "",
      "1. Bar Graph Hi Character    : \xb2",
      "2. Bar Graph Hi Color (Fore) : 9",
      "3. Bar Graph Hi Color (Back) : 1",
      "4. Bar Graph Lo Character    : \xb0",
      "5. Bar Graph Lo Color (Fore) : 8",
      "6. Bar Graph Lo Color (Back) : 0",
      "7. Bar Graph Length          : 20",
      "",
      "Example Bar Graph:",
      "\xb2\xb2\xb2\xb2\xb2\xb2\xb2\xb2\xb2\xb2\xb0\xb0\xb0\xb0\xb0\xb0\xb0\xb0\xb0\xb0",
      "",
      "Enter Command (Q/Quit):",
  };
  for (int row = 1; row <= 22; ++row) EXPECT_EQ(RowText(row), rows[row - 1]) << row;
  EXPECT_EQ(RowText(23), "");

  // Where two columns are given for one text they are its ends: 28 closes the title, 10 the high
  // half of the bar, and 24 is the prompt's trailing space.
  ExpectAttrs({
      {1, 1, 14}, {28, 1, 14},                         // the title
      {1, 3, 3}, {30, 3, 3}, {32, 17, 3}, {1, 19, 3},  // the items, the bar's caption
      {1, 20, 0x19}, {10, 20, 0x19},                   // the high part: 1 * 16 + 9
      {11, 20, 0x08}, {20, 20, 0x08},                  // the low part: 0 * 16 + 8
      {1, 22, 9}, {24, 22, 9},                         // the prompt
      // The first pass clears in the attribute the caller left in force.
      {1, 2, 7}, {80, 25, 7},
  });
  EXPECT_EQ(ConsoleAttr, 9);
  // The prompt is 24 characters long with its trailing space, so the cursor waits in column 25.
  EXPECT_EQ(ConsoleScreen().column, 25);
  EXPECT_EQ(ConsoleScreen().row, 22);
}

TEST_F(ConfigScreenTest, LaterPassesClearInThePromptColour) {
  // The length has no editor: the key steps it from 20 to 40 and the screen is drawn again at
  // once. ConsoleAttr is still 9 from the prompt and echo, and the clear takes it over.
  ASSERT_FALSE(Run("7"));
  EXPECT_EQ(RowText(17), "7. Bar Graph Length          : 40");
  ExpectAttrs({{1, 2, 9}, {80, 25, 9}});
  EXPECT_EQ(RowText(22), "Enter Command (Q/Quit):");
  EXPECT_EQ(RowText(23), "");
}

TEST_F(ConfigScreenTest, ExampleBarUsesHalfLengthAndWrappedAttributes) {
  // 15 / 2 is 7 in whole numbers, so the bar has 14 cells and column 15 stays as cleared.
  config_.BarLength = 15;
  config_.BarHiChar = '*';
  config_.BarLoChar = '-';
  config_.BarHiBack = 15;  // 15 * 16 + 20 = 260, which wraps to 4
  config_.BarHiFore = 20;
  // 7 * 16 + 15 = 127, or 0x7F, the largest value here that does not come from wrapping.
  config_.BarLoBack = 7;
  config_.BarLoFore = 15;
  ASSERT_FALSE(Run(""));
  EXPECT_EQ(RowText(20), "*******-------");
  ExpectAttrs({{1, 20, 4}, {7, 20, 4}, {8, 20, 0x7F}, {14, 20, 0x7F}, {15, 20, 7}});
}

TEST_F(ConfigScreenTest, KeysOutsideTheCommandsAreNotEchoed) {
  // Scan codes 59 and 60 read as ';' and '<', which are no row's keys, and the 0 before each is
  // passed over. An accepted key would be echoed and move the cursor off column 25.
  ASSERT_FALSE(Run("E" + kEnter + kEsc + "zx " + Scan(59) + Scan(60) + "\x7f"));
  EXPECT_EQ(RowText(22), "Enter Command (Q/Quit):");
  EXPECT_EQ(ConsoleScreen().column, 25);
  EXPECT_EQ(ConsoleScreen().row, 22);
}

TEST_F(ConfigScreenTest, CommandEchoedUpperCaseThenEditorOpens) {
  // The echo and two line ends leave the cursor on row 24; the editor's place comes from the row
  // table instead.
  ASSERT_FALSE(Run("a"));
  EXPECT_EQ(RowText(22), "Enter Command (Q/Quit): A");
  ExpectAttrs({
      {25, 22, 9},
      // The editor over the callers' name: 50 cells from column 30.
      {29, 6, 3}, {30, 6, 0x78}, {79, 6, 0x78}, {80, 6, 7},
  });
  // The editor starts with its cursor behind the old text: column 30 plus the 7 characters of
  // "TOPCALL".
  EXPECT_EQ(ConsoleScreen().column, 37);
  EXPECT_EQ(ConsoleScreen().row, 6);
}

// The column is one more than the 3 characters of key and ". " plus the label: 3 + 26 + 1 = 30 for
// texts, 3 + 28 + 1 = 32 for bar settings.
struct EditorPlace {
  std::string keys;
  int column, row, width;
  std::string shown;  // the field as the editor drew it
};

TEST_F(ConfigScreenTest, EachCommandOpensItsEditorInPlace) {
  const EditorPlace places[] = {
      {"!", 30, 3, 50, "C:\\QUORVA\\"},
      {"#", 30, 4, 50, "/srv/bbs/top/"},
      {"A", 30, 6, 50, "TOPCALL"},
      {"b", 30, 7, 50, "TOPPOST"},
      {"c", 30, 8, 50, "TOPUL"},
      {"d", 30, 9, 50, "TOPDL"},
      {Scan(65), 30, 6, 50, "TOPCALL"},   // F7
      {Scan(68), 30, 9, 50, "TOPDL"},     // F10
      {"1", 32, 11, 1, "\xb2"},
      {"2", 32, 12, 2, "9"},
      {"3", 32, 13, 2, "1"},
      {"4", 32, 14, 1, ""},               // opens empty
      {"5", 32, 15, 2, "8"},
      {"6", 32, 16, 2, "0"},
  };
  for (const EditorPlace& p : places) {
    SCOPED_TRACE(p.keys);
    ASSERT_FALSE(Run(p.keys));
    std::string field;
    for (int col = p.column; col < p.column + p.width; ++col)
      field += static_cast<char>(ConsoleScreen().cells[p.row - 1][col - 1].ch);
    // The rest of the field must be blank, which also shows that the old value does not stick out
    // behind an editor opened empty.
    EXPECT_EQ(field, p.shown + std::string(p.width - p.shown.size(), ' '));
    EXPECT_EQ(Attr(p.column - 1, p.row), 3);
    EXPECT_EQ(Attr(p.column, p.row), 0x78);
    EXPECT_EQ(Attr(p.column + p.width - 1, p.row), 0x78);
    // The cell just behind the field must not have the editor's attribute. For the wide fields
    // that is 30 + 50 = 80, the last column, and the test keeps the index within the row.
    if (p.column + p.width <= 80) {
      EXPECT_NE(Attr(p.column + p.width, p.row), 0x78);
    }
    EXPECT_EQ(ConsoleScreen().row, p.row);
    config_ = SampleConfig();
  }
}

// The change function turns a sample record into the one that must be saved; an empty function
// means the keys leave no trace.
struct StoreCase {
  const char* name;
  std::string keys;  // ends with a save
  std::function<void(ConfigRec&)> change;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const StoreCase& c, std::ostream* os) { *os << c.name; }

class ConfigScreenStore : public ConfigScreenTest,
                          public testing::WithParamInterface<StoreCase> {};

TEST_P(ConfigScreenStore, SavesTheStoredRecord) {
  const StoreCase& c = GetParam();
  ConfigRec expected = SampleConfig();
  c.change(expected);
  ASSERT_TRUE(Run(c.keys));
  // File and memory are compared separately. The bytes include field tails, so an expected text
  // has to be stored with Assign over the same old text, as the screen does it.
  EXPECT_EQ(Saved(), Bytes(expected));
  EXPECT_EQ(Bytes(config_), Bytes(expected));
}

// 50 characters fill a directory field and leave no room for a separator; 49 leave room for
// exactly one.
const std::string k50(50, 'X');
const std::string k49(49, 'X');

// The colour cases follow StrToInt and the mask 0xFF: "$e" gives 14, and "-1" gives 255, outside
// both ranges. Empty or non-numeric text gives 0, which a foreground refuses (1 to 15) and a
// background stores (0 to 7). Typed letters come back in upper case, hence "D:\BBS\" for "d:\bbs".
// In the last case PgDn is typed inside an editor, where it ends the entry instead of quitting, so
// a Q must still follow.
INSTANTIATE_TEST_SUITE_P(
    Commands, ConfigScreenStore,
    testing::Values(
        StoreCase{"QSavesUnchanged", "Q", [](ConfigRec&) {}},
        StoreCase{"LowerQSaves", "q", [](ConfigRec&) {}},
        StoreCase{"PgDnSaves", kPgDn, [](ConfigRec&) {}},
        StoreCase{"DirectoryGetsBackslashBack", "!" + kBs + kEnter + "Q",
                  [](ConfigRec&) {}},
        StoreCase{"DirectoryTypedWithoutSeparator",
                  "!" + Backspaces(10) + "d:\\bbs" + kEnter + "Q",
                  [](ConfigRec& c) { c.SysPath.Assign("D:\\BBS\\"); }},
        StoreCase{"DirectoryEndingInSlashKept",
                  "#" + Backspaces(13) + "/home/bbs/" + kEnter + "Q",
                  [](ConfigRec& c) { c.TemplatePath.Assign("/HOME/BBS/"); }},
        StoreCase{"DirectoryWithoutSlashGetsBackslash",
                  "#" + Backspaces(13) + "/home/bbs" + kEsc + "Q",
                  [](ConfigRec& c) { c.TemplatePath.Assign("/HOME/BBS\\"); }},
        StoreCase{"EmptyDirectoryBecomesBackslash",
                  "!" + Backspaces(10) + kEnter + "Q",
                  [](ConfigRec& c) { c.SysPath.Assign("\\"); }},
        StoreCase{"FiftyCharacterDirectoryStaysWithoutBackslash",
                  "!" + Backspaces(10) + k50 + kEnter + "Q",
                  [](ConfigRec& c) { c.SysPath.Assign(k50); }},
        StoreCase{"FortyNineCharacterDirectoryGetsBackslash",
                  "!" + Backspaces(10) + k49 + kEnter + "Q",
                  [](ConfigRec& c) { c.SysPath.Assign(k49 + "\\"); }},
        StoreCase{"NameStoredAsTyped", "a" + Backspaces(7) + "c:\\bull\\tc" +
                                           Scan(72) + "Q",
                  [](ConfigRec& c) { c.OutCallers.Assign("C:\\BULL\\TC"); }},
        StoreCase{"NameCutByTheEditorAtFifty", "d" + k50 + kEnter + "Q",
                  [](ConfigRec& c) { c.OutDownloaders.Assign(("TOPDL" + k50).substr(0, 50)); }},
        StoreCase{"EmptyName", "b" + Backspaces(7) + kEnter + "Q",
                  [](ConfigRec& c) { c.OutPosters.Assign(""); }},
        StoreCase{"F7OpensCallers", Scan(65) + "x" + kEnter + "Q",
                  [](ConfigRec& c) { c.OutCallers.Assign("TOPCALLX"); }},
        StoreCase{"F8F9F10OpenPostersUploadersDownloaders",
                  Scan(66) + "1" + kEnter + Scan(67) + "2" + kEnter + Scan(68) +
                      "3" + kEnter + "Q",
                  [](ConfigRec& c) {
                    // Scan codes 66 to 68 read as 'B' to 'D' and open those rows. The editor's
                    // cursor is behind the old text, so each digit is appended.
                    c.OutPosters.Assign("TOPPOST1");
                    c.OutUploaders.Assign("TOPUL2");
                    c.OutDownloaders.Assign("TOPDL3");
                  }},
        StoreCase{"HiCharacterReplaced", "1" + kBs + "*" + kEnter + "Q",
                  [](ConfigRec& c) { c.BarHiChar = '*'; }},
        StoreCase{"HiCharacterFullFieldIgnoresTyping", "1" + std::string("*") + kEnter + "Q",
                  [](ConfigRec&) {}},
        StoreCase{"HiCharacterClearedKeepsPrevious", "1" + kBs + kEnter + "Q",
                  [](ConfigRec&) {}},
        StoreCase{"LoCharacterTyped", "4" + std::string("\xdb") + kEnter + "Q",
                  [](ConfigRec& c) { c.BarLoChar = 0xDB; }},
        StoreCase{"LoCharacterLeftEmptyKeepsPrevious", "4" + kEnter + "Q",
                  [](ConfigRec&) {}},
        StoreCase{"LoCharacterLetterUpperCased", "4" + std::string("x") + kEnter + "Q",
                  [](ConfigRec& c) { c.BarLoChar = 'X'; }},
        StoreCase{"HiForeFifteen", "2" + kBs + "15" + kEnter + "Q",
                  [](ConfigRec& c) { c.BarHiFore = 15; }},
        StoreCase{"HiForeHex", "2" + kBs + "$e" + kEnter + "Q",
                  [](ConfigRec& c) { c.BarHiFore = 14; }},
        StoreCase{"HiForeZeroRefused", "2" + kBs + "0" + kEnter + "Q", [](ConfigRec&) {}},
        StoreCase{"HiForeSixteenRefused", "2" + kBs + "16" + kEnter + "Q",
                  [](ConfigRec&) {}},
        StoreCase{"HiForeEmptyRefused", "2" + kBs + kEnter + "Q", [](ConfigRec&) {}},
        StoreCase{"HiForeLettersRefused", "2" + kBs + "ab" + kEnter + "Q",
                  [](ConfigRec&) {}},
        StoreCase{"HiForeMinusOneIs255Refused", "2" + kBs + "-1" + kEnter + "Q",
                  [](ConfigRec&) {}},
        StoreCase{"HiBackSeven", "3" + kBs + "7" + kEnter + "Q",
                  [](ConfigRec& c) { c.BarHiBack = 7; }},
        StoreCase{"HiBackEightRefused", "3" + kBs + "8" + kEnter + "Q", [](ConfigRec&) {}},
        StoreCase{"HiBackEmptyIsZero", "3" + kBs + kEnter + "Q",
                  [](ConfigRec& c) { c.BarHiBack = 0; }},
        StoreCase{"HiBackLettersAreZero", "3" + kBs + "zz" + kEnter + "Q",
                  [](ConfigRec& c) { c.BarHiBack = 0; }},
        StoreCase{"HiBackMinusOneRefused", "3" + kBs + "-1" + kEnter + "Q",
                  [](ConfigRec&) {}},
        StoreCase{"LoForeAndBack", "5" + kBs + "12" + kEnter + "6" + kBs + "4" + kEnter + "Q",
                  [](ConfigRec& c) {
                    // Two rows are edited in one run with no save between them. Each backspace
                    // removes the single old digit first, as the colour editors hold two
                    // characters.
                    c.BarLoFore = 12;
                    c.BarLoBack = 4;
                  }},
        StoreCase{"LoForeRangeRefused", "5" + kBs + "99" + kEnter + "Q",
                  [](ConfigRec&) {}},
        StoreCase{"LoBackEmptyIsZeroAfterChange",
                  "6" + kBs + "5" + kEnter + "6" + kBs + kEnter + "Q",
                  [](ConfigRec& c) { c.BarLoBack = 0; }},
        StoreCase{"LengthStepsOnce", "7Q", [](ConfigRec& c) { c.BarLength = 40; }},
        StoreCase{"LengthFromSixtyBackToTen", "777Q",
                  [](ConfigRec& c) { c.BarLength = 10; }},
        StoreCase{"LengthFullCircle", "7777Q", [](ConfigRec&) {}},
        StoreCase{"EndingKeysAllStore",
                  "a1" + Scan(60) + "a2" + Scan(72) + "a3" + Scan(73) + "a4" +
                      Scan(80) + "a5" + kPgDn + "Q",
                  [](ConfigRec& c) { c.OutCallers.Assign("TOPCALL12345"); }}),
    [](const testing::TestParamInfo<StoreCase>& info) { return info.param.name; });

TEST_F(ConfigScreenTest, ShorterTextKeepsTheOldTailBytes) {
  // "d:" and its separator overwrite three of the ten old characters. The other seven stay at
  // offsets 4 to 10 of the field, and offset 11 is a zero of the fresh record.
  ASSERT_TRUE(Run("!" + Backspaces(10) + "d:" + kEnter + "Q"));
  std::string saved = Saved();
  ASSERT_EQ(saved.size(), 313u);
  // Length 3, "D:\", then what the old text left in the field.
  EXPECT_EQ(saved.substr(0, 12), std::string("\x03" "D:\\QUORVA\\") + '\0');
}

TEST_F(ConfigScreenTest, LengthReadOutsideTheCycleStays) {
  // 30 is not among 10, 20, 40 and 60, so NextBarLength returns it unchanged, however often the
  // key comes.
  config_.BarLength = 30;
  ASSERT_TRUE(Run("77777Q"));
  EXPECT_EQ(config_.BarLength, 30);
  // A length of 0 also has to be drawn: both halves of the example bar are then empty.
  config_.BarLength = 0;
  ASSERT_TRUE(Run("7Q"));
  EXPECT_EQ(config_.BarLength, 0);
}

TEST_F(ConfigScreenTest, QuitLeavesTheScreenAsItIs) {
  ASSERT_TRUE(Run("q"));
  EXPECT_EQ(RowText(22), "Enter Command (Q/Quit): Q");
  EXPECT_EQ(RowText(1), "ZARN_TOP v1.05 Configuration");
  // The two line ends after the echo take the cursor from row 22 to 24, and the screen is not
  // cleared on the way out.
  EXPECT_EQ(ConsoleScreen().column, 1);
  EXPECT_EQ(ConsoleScreen().row, 24);
  EXPECT_EQ(ConsoleAttr, 9);
}

TEST_F(ConfigScreenTest, NothingSavedUntilQuit) {
  // The length is stepped and two editors are closed with Enter, so the record in memory has been
  // stored to three times when the keys run out.
  ASSERT_FALSE(Run("7a" + kEnter + "!" + kEnter));
  EXPECT_FALSE(dir_.Exists(kConfigFileName));
}

TEST_F(ConfigScreenTest, SaveReplacesALongerFile) {
  // 400 bytes are longer than the 313 of a record, so any remainder of the old file would show in
  // the comparison.
  dir_.Write(kConfigFileName, std::string(400, 'z'));
  ASSERT_TRUE(Run("Q"));
  EXPECT_EQ(Saved(), Bytes(config_));
}

TEST_F(ConfigScreenTest, ActingBytesInAValueMoveTheRowsButNotTheEditors) {
  // A name may hold control characters, and the console acts on them when the row is drawn.
  config_.OutCallers.Assign("AB\nCD");
  ASSERT_FALSE(Run("b"));
  // The line feed drops the rest of the callers' row one row down, so every
  // later row is one lower ...
  EXPECT_EQ(RowText(6), "A. Top 10 Callers File     : AB");
  EXPECT_EQ(RowText(8), "B. Top 10 Msg Poster File  : TOPPOST");
  // The prompt has moved too, one below its usual row 22.
  EXPECT_EQ(RowText(23), "Enter Command (Q/Quit): B");
  // ... while the posters' editor still opens on row 7, over the "CD".
  EXPECT_EQ(RowText(7), std::string(29, ' ') + "TOPPOST");
  // Row and column come from the table, so the editor does not follow what the line feed did to
  // the drawing.
  EXPECT_EQ(Attr(30, 7), 0x78);
  EXPECT_EQ(ConsoleScreen().row, 7);
}

TEST_F(ConfigScreenTest, SmallTerminalIsToldAndTheScreenStillWorks) {
  // Run would set the full size, so the console is started by hand here.
  StartMemoryConsole("");
  SetMemoryConsoleSize(60, 20);
  ConsoleAttr = 7;
  EXPECT_THROW(ConfigScreen(config_), KeysExhausted);
  EXPECT_EQ(RowText(2), "Terminal 60x20 is too small: this screen needs 80x24.");
  EXPECT_EQ(RowText(3), "!. Path to QUORVA.DAT      : C:\\QUORVA\\");
  EXPECT_EQ(RowText(22), "Enter Command (Q/Quit):");
  // The notice is put straight into the cells of row 2, so the cursor still waits behind the
  // prompt.
  EXPECT_EQ(ConsoleScreen().column, 25);
  EXPECT_EQ(ConsoleScreen().row, 22);

  StartMemoryConsole("7q");
  // The height is enough; one column too few brings the notice on its own.
  SetMemoryConsoleSize(79, 24);
  // The script ends in a quit, so the call has to return; a KeysExhausted here would fail the
  // test.
  ConfigScreen(config_);
  EXPECT_EQ(RowText(2), "Terminal 79x24 is too small: this screen needs 80x24.");
  EXPECT_EQ(config_.BarLength, 40);
  EXPECT_EQ(Saved(), Bytes(config_));
}

TEST_F(ConfigScreenTest, FullSizeTerminalShowsNoNotice) {
  // The screen uses 24 rows: 80x24 is enough.
  for (auto [columns, rows] : {std::pair{132, 50}, std::pair{80, 24}}) {
    StartMemoryConsole("");
    SetMemoryConsoleSize(columns, rows);
    // With no keys the exception comes at the first wait, after the drawing and the size check, so
    // an empty row 2 means that the notice was withheld.
    EXPECT_THROW(ConfigScreen(config_), KeysExhausted);
    EXPECT_EQ(RowText(2), "") << columns << "x" << rows;
  }
}

}  // namespace
