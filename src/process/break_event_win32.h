// The Ctrl-Break flag on Windows as an event, so that a wait for a key can
// wake when the console's control handler (another thread) sets it.
#pragma once

#include "process/windows_api_win32.h"

// Manual-reset: once set it stays set, as the break flag does.
HANDLE BreakEvent();
