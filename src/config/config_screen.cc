#include "config/config_screen.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "base/text.h"
#include "config/field_editor.h"
#include "config/version.h"
#include "console/console.h"

namespace {

constexpr std::string_view kCommands = "!#ABCDQ1234567";

constexpr std::uint8_t kTitleAttr = 14;   // yellow
constexpr std::uint8_t kRowAttr = 3;      // cyan
constexpr std::uint8_t kPromptAttr = 9;   // light blue
constexpr std::uint8_t kNoticeAttr = 12;  // light red

// Text fields start in column 30, the bar settings in column 32.
constexpr int kTextColumn = 30;
constexpr int kBarColumn = 32;
constexpr int kTextWidth = 50;

void Row(std::string_view label, std::string_view value) {
  WriteText(label);
  WriteText(value);
  WriteLine();
}

std::string CharText(std::uint8_t ch) { return std::string(1, static_cast<char>(ch)); }

std::string Number(std::uint8_t value) { return LongToStr(value); }

std::uint8_t BarAttr(std::uint8_t back, std::uint8_t fore) {
  return static_cast<std::uint8_t>(back * 16 + fore);  // modulo 256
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
  Row("!. Path to QUORVA.DAT      : ", c.SysPath.View());
  Row("#. Path to template files  : ", c.TemplatePath.View());
  WriteLine();
  Row("A. Top 10 Callers File     : ", c.OutCallers.View());
  Row("B. Top 10 Msg Poster File  : ", c.OutPosters.View());
  Row("C. Top 10 Uploaders File   : ", c.OutUploaders.View());
  Row("D. Top 10 Downloaders File : ", c.OutDownloaders.View());
  WriteLine();
  Row("1. Bar Graph Hi Character    : ", CharText(c.BarHiChar));
  Row("2. Bar Graph Hi Color (Fore) : ", Number(c.BarHiFore));
  Row("3. Bar Graph Hi Color (Back) : ", Number(c.BarHiBack));
  Row("4. Bar Graph Lo Character    : ", CharText(c.BarLoChar));
  Row("5. Bar Graph Lo Color (Fore) : ", Number(c.BarLoFore));
  Row("6. Bar Graph Lo Color (Back) : ", Number(c.BarLoBack));
  Row("7. Bar Graph Length          : ", Number(c.BarLength));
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

// The screen's rows: the prompt is on row 22 and an answer's line ends
// take the cursor to row 24; only a bar character that moves the cursor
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

// Reads codes until one of the commands comes, upper-cased.  A key without
// a character gives 0, which is passed over; its scan code is then taken
// like a typed character (PgDn 81 is Q, F7 to F10 are A to D).
char ReadCommand() {
  for (;;) {
    char ch = UpCase(static_cast<char>(ReadKeyCode()));
    if (ch != 0 && kCommands.find(ch) != std::string_view::npos) return ch;
  }
}

bool EndsInSeparator(std::string_view text) {
  // "/" is a separator on this host as well as "\".
  return !text.empty() && (text.back() == '\\' || text.back() == '/');
}

void StoreDirectory(ShortStr<50>& field, std::string_view result) {
  std::string text(result.substr(0, 50));
  if (!EndsInSeparator(text)) text = (text + "\\").substr(0, 50);
  field.Assign(text);
}

void EditDirectory(ShortStr<50>& field, int row) {
  StoreDirectory(field, EditField(kTextColumn, row, kTextWidth, kTextWidth,
                                  field.View()));
}

void EditName(ShortStr<50>& field, int row) {
  field.Assign(EditField(kTextColumn, row, kTextWidth, kTextWidth, field.View()));
}

// An empty result keeps the character the field held: it must stay one
// character, and the operator who cleared it has typed no new one.
void EditCharacter(std::uint8_t& field, int row, std::string_view initial) {
  std::string result = EditField(kBarColumn, row, 1, 1, initial);
  if (!result.empty()) field = static_cast<std::uint8_t>(result[0]);
}

std::uint8_t EditColourValue(std::uint8_t field, int row) {
  std::string result = EditField(kBarColumn, row, 2, 2, Number(field));
  return static_cast<std::uint8_t>(StrToInt(result) & 0xFF);
}

void EditForeground(std::uint8_t& field, int row) {
  std::uint8_t v = EditColourValue(field, row);
  if (v >= 1 && v <= 15) field = v;
}

void EditBackground(std::uint8_t& field, int row) {
  std::uint8_t v = EditColourValue(field, row);
  if (v <= 7) field = v;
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

}  // namespace

void ConfigScreen(ConfigRec& config) {
  NoticeFollowsResize follow;
  for (;;) {
    DrawScreen(config);
    ShowTooSmallNotice();
    char command = ReadCommand();
    ConsoleAttr = kPromptAttr;
    WriteText(std::string_view(&command, 1));
    WriteLine();
    WriteLine();
    switch (command) {
      case '!': EditDirectory(config.SysPath, 3); break;
      case '#': EditDirectory(config.TemplatePath, 4); break;
      case 'A': EditName(config.OutCallers, 6); break;
      case 'B': EditName(config.OutPosters, 7); break;
      case 'C': EditName(config.OutUploaders, 8); break;
      case 'D': EditName(config.OutDownloaders, 9); break;
      case '1': EditCharacter(config.BarHiChar, 11, CharText(config.BarHiChar)); break;
      case '2': EditForeground(config.BarHiFore, 12); break;
      case '3': EditBackground(config.BarHiBack, 13); break;
      case '4': EditCharacter(config.BarLoChar, 14, ""); break;
      case '5': EditForeground(config.BarLoFore, 15); break;
      case '6': EditBackground(config.BarLoBack, 16); break;
      case '7': config.BarLength = NextBarLength(config.BarLength); break;
      case 'Q':
        SaveConfig(config);
        return;
    }
  }
}
