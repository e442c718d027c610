// The terminal's own key sequences, as terminfo describes its type.
#include "console/terminal_device.h"

#ifdef ZARN_HAVE_TERMINFO
// term.h defines a macro for every capability name; it comes last and
// nothing below uses such a name.
#include <curses.h>
#include <term.h>
#endif

std::vector<KeySequence> TerminalKeySequences(const char* term) {
  std::vector<KeySequence> keys;
#ifdef ZARN_HAVE_TERMINFO
  if (term == nullptr || *term == '\0') return keys;
  int status = 0;
  // A descriptor that is no terminal: only the key strings are wanted.
  if (setupterm(const_cast<char*>(term), -1, &status) != OK) return keys;
  static const struct {
    const char* name;
    std::uint8_t scan;
  } kNames[] = {
      {"kcuu1", scan::kUp},    {"kcud1", scan::kDown}, {"kcub1", scan::kLeft},
      {"kcuf1", scan::kRight}, {"khome", scan::kHome}, {"kend", scan::kEnd},
      {"kich1", scan::kIns},   {"kdch1", scan::kDel},  {"kpp", scan::kPgUp},
      {"knp", scan::kPgDn},    {"kf1", scan::kF1},     {"kf2", scan::kF2},
      {"kf3", scan::kF3},      {"kf4", scan::kF4},     {"kf5", scan::kF5},
      {"kf6", scan::kF6},      {"kf7", scan::kF7},     {"kf8", scan::kF8},
      {"kf9", scan::kF9},      {"kf10", scan::kF10},   {"kf11", scan::kF11},
      {"kf12", scan::kF12},
  };
  for (const auto& key : kNames) {
    char* value = tigetstr(const_cast<char*>(key.name));
    if (value == nullptr || value == reinterpret_cast<char*>(-1)) continue;
    // Only sequences: a key that sends a single byte would shadow a
    // character key.
    if (value[0] != static_cast<char>(chars::kEsc) || value[1] == '\0') continue;
    keys.push_back(KeySequence{value, key.scan});
  }
  del_curterm(cur_term);
#else
  (void)term;
#endif
  return keys;
}
