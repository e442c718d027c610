// The user scan, the program's core loop: the one reading of USERS.DAT
// that fills the tables of every list a run asks for.
#pragma once

#include "bbsdata/system_rec.h"
#include "toplists/stat_kind.h"

// Opens USERS.DAT, fills the table of every kind in kinds (its Total and
// its ten places) from one pass over the records, and closes the file.
// EXCLUDE.DAT is read once for the scan, at the first record not flagged
// (and once more after it, for the notes, when some of its texts matched
// nobody: bbsdata/exclusion_list.h).  Every failure is fatal, as a scan
// on one thread meets it; a Ctrl-Break stops the scan after the read
// request in progress and takes effect at once.
//
// The records are ranked exactly as a scan in file order on one thread
// ranks them, but part of the file may be read and ranked by helper
// threads (scan_threads.h).
void ScanUsers(KindSet kinds, const SystemRec& system, ListTables& tables);
