// The full-screen configuration mode.
#pragma once

#include "config/config_rec.h"

// Shows and edits the record; returns only after it has been saved with
// SaveConfig.  On a terminal smaller than 80x25 the second row says so;
// the screen works the same.
void ConfigScreen(ConfigRec& config);
