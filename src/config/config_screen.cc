#include "config/config_screen.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "base/text.h"
#include "config/field_editor.h"
#include "config/version.h"
#include "console/console.h"
#include "console/key_codes.h"

namespace {

constexpr std::uint8_t kTitleAttr = 14;   // yellow
constexpr std::uint8_t kRowAttr = 3;      // cyan
constexpr std::uint8_t kPromptAttr = 9;   // light blue
constexpr std::uint8_t kNoticeAttr = 12;  // light red

constexpr char kQuit = 'Q';

// How a row's field is changed when its key is typed.
enum class Editor : std::uint8_t {
  kDirectory,   // a text of 50, one separator appended
  kName,        // a text of 50
  kCharacter,   // one character; an empty entry keeps the old one
  kForeground,  // a colour 1 to 15; any other entry keeps the old one
  kBackground,  // a colour 0 to 7; any other entry keeps the old one
  kBarLength,   // no editor: the length steps 10, 20, 40, 60, 10
};

// Where an editor opens: on the text the row shows, or on an empty field.
enum class Opens : std::uint8_t { kOnValue, kEmpty };

// One row of the screen: drawn as key, ". ", label, then the field's value,
// where the field's editor opens too.
struct ScreenRow {
  char key;
  std::string_view label;  // with the spaces that line the values up
  int row;
  ShortStr<50> ConfigRec::*text;   // the field of a directory or a name,
  std::uint8_t ConfigRec::*value;  // or of the bar settings
  Editor editor;
  Opens opens;
};

// The rows of the screen, in the order they are drawn.  The last column on
// purpose: Hi's character editor opens on its value, Lo's on an empty field.
constexpr ScreenRow kScreenTable[] = {
    {'!', "Path to QUORVA.DAT      : ",  3, &ConfigRec::SysPath, nullptr, Editor::kDirectory, Opens::kOnValue},
    {'#', "Path to template files  : ",  4, &ConfigRec::TemplatePath, nullptr, Editor::kDirectory, Opens::kOnValue},
    {'A', "Top 10 Callers File     : ",  6, &ConfigRec::OutCallers, nullptr, Editor::kName, Opens::kOnValue},
    {'B', "Top 10 Msg Poster File  : ",  7, &ConfigRec::OutPosters, nullptr, Editor::kName, Opens::kOnValue},
    {'C', "Top 10 Uploaders File   : ",  8, &ConfigRec::OutUploaders, nullptr, Editor::kName, Opens::kOnValue},
    {'D', "Top 10 Downloaders File : ",  9, &ConfigRec::OutDownloaders, nullptr, Editor::kName, Opens::kOnValue},
    {'1', "Bar Graph Hi Character    : ", 11, nullptr, &ConfigRec::BarHiChar, Editor::kCharacter, Opens::kOnValue},
    {'2', "Bar Graph Hi Color (Fore) : ", 12, nullptr, &ConfigRec::BarHiFore, Editor::kForeground, Opens::kOnValue},
    {'3', "Bar Graph Hi Color (Back) : ", 13, nullptr, &ConfigRec::BarHiBack, Editor::kBackground, Opens::kOnValue},
    {'4', "Bar Graph Lo Character    : ", 14, nullptr, &ConfigRec::BarLoChar, Editor::kCharacter, Opens::kEmpty},
    {'5', "Bar Graph Lo Color (Fore) : ", 15, nullptr, &ConfigRec::BarLoFore, Editor::kForeground, Opens::kOnValue},
    {'6', "Bar Graph Lo Color (Back) : ", 16, nullptr, &ConfigRec::BarLoBack, Editor::kBackground, Opens::kOnValue},
    {'7', "Bar Graph Length          : ", 17, nullptr, &ConfigRec::BarLength, Editor::kBarLength, Opens::kOnValue},
};

// A key without a character is taken like the character of its scan code
// (PgDn quits, F7 to F10 edit A to D): the screen has always read keys so.
static_assert(scan::kPgDn == kQuit && scan::kF7 == 'A' && scan::kF10 == 'D');

const ScreenRow* RowOfKey(char key) {
  for (const ScreenRow& r : kScreenTable)
    if (r.key == key) return &r;
  return nullptr;
}

// The column where a row's value is drawn and its editor opens.
int ValueColumn(const ScreenRow& r) {
  return static_cast<int>(std::string_view("!. ").size() + r.label.size()) + 1;
}

std::string CharText(std::uint8_t ch) { return std::string(1, static_cast<char>(ch)); }

std::string Number(std::uint8_t value) { return LongToStr(value); }

std::string ValueText(const ConfigRec& c, const ScreenRow& r) {
  if (r.text != nullptr) return (c.*r.text).Str();
  if (r.editor == Editor::kCharacter) return CharText(c.*r.value);
  return Number(c.*r.value);
}

std::uint8_t BarAttr(std::uint8_t back, std::uint8_t fore) {
  return static_cast<std::uint8_t>(back * 16 + fore);  // modulo 256
}

void Row(std::string_view label, std::string_view value) {
  WriteText(label);
  WriteText(value);
  WriteLine();
}

void DrawScreen(const ConfigRec& c) {
  ClearScreen();
  ConsoleAttr = kTitleAttr;
  WriteText("ZARN_TOP v");
  WriteText(kVersion);
  WriteText(" Configuration");
  WriteLine();
  ConsoleAttr = kRowAttr;
  WriteLine();
  // Rows are counted, not read from the cursor: a bar character that is a
  // line feed moves the cursor and the rows after it alike.
  int row = 3;
  for (const ScreenRow& r : kScreenTable) {
    for (; row < r.row; ++row) WriteLine();
    Row(std::string(1, r.key) + ". " + std::string(r.label), ValueText(c, r));
    ++row;
  }
  WriteLine();
  Row("Example Bar Graph:", "");
  std::size_t half = c.BarLength / 2;
  ConsoleAttr = BarAttr(c.BarHiBack, c.BarHiFore);
  WriteText(Replicate(static_cast<char>(c.BarHiChar), half));
  ConsoleAttr = BarAttr(c.BarLoBack, c.BarLoFore);
  WriteText(Replicate(static_cast<char>(c.BarLoChar), half));
  WriteLine();
  ConsoleAttr = kPromptAttr;
  WriteLine();
  WriteText("Enter Command (Q/Quit): ");
}

// The screen's rows: the prompt is on row 22 and the line ends after an
// entry take the cursor to row 24; only a bar character that moves the cursor
// (a line feed) reaches row 25.
constexpr int kScreenRowsUsed = 24;
constexpr int kNoticeRow = 2;

// On a terminal smaller than the screen the operator is told so on the
// empty second row, where it moves nothing and no editor opens; the screen
// works on regardless.  After a resize the notice follows the new size,
// and goes when it no longer applies.
void ShowTooSmallNotice() {
  int columns = 0, rows = 0;
  // The row is blank in the attribute it was cleared with; a notice is at
  // most 60 characters, so the last cell still has that attribute.
  const std::uint8_t blank_attr = ConsoleScreen().cells[kNoticeRow - 1][kScreenColumns - 1].attr;
  PutCells(1, kNoticeRow, std::string(kScreenColumns - 1, ' '), blank_attr);
  if (!ConsoleTooSmall(columns, rows, kScreenRowsUsed)) return;
  std::string notice = "Terminal " + LongToStr(columns) + "x" + LongToStr(rows) +
                       " is too small: this screen needs 80x24.";
  PutCells(1, kNoticeRow, notice, kNoticeAttr);
}

// While the screen waits for keys a resize brings the notice up to date.
struct NoticeFollowsResize {
  NoticeFollowsResize() { SetKeyWaitHook(ShowTooSmallNotice); }
  ~NoticeFollowsResize() { SetKeyWaitHook(nullptr); }
};

// Reads codes until a row's key or Q comes, upper-cased.  A key without a
// character gives 0, which is passed over; its scan code then comes like a
// typed character.
char ReadCommand() {
  for (;;) {
    char ch = UpCase(static_cast<char>(ReadKeyCode()));
    if (ch != 0 && (ch == kQuit || RowOfKey(ch) != nullptr)) return ch;
  }
}

void StoreDirectory(ShortStr<50>& field, std::string_view result) {
  std::string text(result.substr(0, 50));
  if (!EndsInSeparator(text)) text = (text + "\\").substr(0, 50);
  field.Assign(text);
}

std::uint8_t NextBarLength(std::uint8_t length) {
  switch (length) {
    case 10: return 20;
    case 20: return 40;
    case 40: return 60;
    case 60: return 10;
    default: return length;  // a length set outside the screen stays
  }
}

// The field editor for the row's field, opened where its value is drawn.
void EditRow(ConfigRec& c, const ScreenRow& r) {
  const int column = ValueColumn(r);
  const std::string initial = r.opens == Opens::kEmpty ? std::string() : ValueText(c, r);
  std::string result;
  switch (r.editor) {
    case Editor::kDirectory:
      StoreDirectory(c.*r.text, EditField(column, r.row, 50, 50, initial));
      return;
    case Editor::kName:
      (c.*r.text).Assign(EditField(column, r.row, 50, 50, initial));
      return;
    case Editor::kCharacter:
      // It must stay one character: the operator who cleared it has typed
      // no new one.
      result = EditField(column, r.row, 1, 1, initial);
      if (!result.empty()) c.*r.value = static_cast<std::uint8_t>(result[0]);
      return;
    case Editor::kForeground:
    case Editor::kBackground: {
      result = EditField(column, r.row, 2, 2, initial);
      const auto v = static_cast<std::uint8_t>(StrToInt(result) & 0xFF);
      if (r.editor == Editor::kForeground ? v >= 1 && v <= 15 : v <= 7) c.*r.value = v;
      return;
    }
    case Editor::kBarLength:
      c.*r.value = NextBarLength(c.*r.value);
      return;
  }
}

// The screen's rows are no lines for a log on standard error.
struct FullScreenSpan {
  FullScreenSpan() { SetFullScreen(true); }
  ~FullScreenSpan() { SetFullScreen(false); }
};

}  // namespace

void ConfigScreen(ConfigRec& config) {
  NoticeFollowsResize follow;
  FullScreenSpan full_screen;
  for (;;) {
    DrawScreen(config);
    ShowTooSmallNotice();
    char command = ReadCommand();
    ConsoleAttr = kPromptAttr;
    WriteText(std::string_view(&command, 1));
    WriteLine();
    WriteLine();
    if (command == kQuit) {
      SaveConfig(config);
      return;
    }
    EditRow(config, *RowOfKey(command));
  }
}
