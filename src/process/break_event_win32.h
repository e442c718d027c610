// The Ctrl-Break flag on Windows as an event, so that a wait for a key can
// wake when the console's control handler (another thread) sets it.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// windows.h names DeleteFileA so; the DOS file services use the name.
#undef DeleteFile

// Manual-reset: once set it stays set, as the break flag does.
HANDLE BreakEvent();
