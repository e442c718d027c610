#include "config/config_screen.h"

// Interim: the screen itself is not built yet; the record is saved as it
// stands so that the first run still creates ZARN_TOP.CFG.
void ConfigScreen(ConfigRec& config) { SaveConfig(config); }
