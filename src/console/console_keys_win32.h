// Windows console key events as PC key codes.
#pragma once

#include <string>

#include "files/win32_handle.h"

// The codes one press gives: its character in code page 437, or 0 and the
// PC scan code for a key without a character; empty for a release, a
// modifier alone or a character that code page 437 lacks.  The repeat
// count is the caller's.
std::string PcKeyCodes(const KEY_EVENT_RECORD& key);
