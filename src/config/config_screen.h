// The full-screen configuration mode.
#pragma once

#include "config/config_rec.h"

// Shows and edits the record; returns only after it has been saved with
// SaveConfig.
void ConfigScreen(ConfigRec& config);
