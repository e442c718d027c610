// Notes on outcomes that are orderly but that the sysop would not see
// otherwise (a bulletin removed, a template left out, an EXCLUDE.DAT line
// that matched nobody).  They are gathered while the lists are made and
// written to standard error once the run's console output is done, one
// line each, "zarn_top: note: " in front, so a cron mail and a log carry
// them.  A run that stops early (a fatal error, a break) writes none.
#pragma once

#include <string_view>

// Keeps a note, its control bytes shown escaped (base/escaped_text.h), so
// a file name or an EXCLUDE.DAT line in it cannot write to a terminal.
void AddRunNote(std::string_view text);

// The same, unless that note is kept already (a list built twice on one
// command line says it once).
void AddRunNoteOnce(std::string_view text);

// Writes every note kept to standard error and forgets them.
void WriteRunNotes();
