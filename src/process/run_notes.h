// Notes on outcomes that are orderly but that the sysop would not see
// otherwise (a bulletin removed, a template left out, an EXCLUDE.DAT line
// that matched nobody).  They are gathered while the lists are made and
// written to standard error once the run's console output is done, one
// line each, "zarn_top: note: " in front, so a cron mail and a log carry
// them.  A run that stops early (a fatal error, a break) writes none.
#pragma once

#include <string>
#include <vector>

// Keeps a note; text that comes from outside (a file name, an EXCLUDE.DAT
// line) must already be escaped (base/escaped_text.h).
void AddRunNote(std::string text);

// The same, unless that note is kept already (a list built twice on one
// command line says it once).
void AddRunNoteOnce(std::string text);

// The notes kept so far, in the order they came.
const std::vector<std::string>& RunNotes();

// Writes every note kept to standard error and forgets them.
void WriteRunNotes();
