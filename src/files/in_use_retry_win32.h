// A bulletin a caller is reading: the BBS holds it open, and Windows
// refuses to write or replace it meanwhile with a sharing or lock
// violation.  Such a read ends, so the create and the replace of an output
// try again for a while before they fail.
#pragma once

#include <functional>

#include "files/win32_handle.h"

// How long the create or the replace of one output waits at most for a
// caller's read to end.
constexpr DWORD kInUseWaitMs = 30000;

// Calls attempt until it succeeds (returns true), fails with an error that
// is not a sharing (32) or lock (33) violation, nor access denied (5) where
// access_denied_counts, or until bound_ms have been waited, in waits that
// grow from 50 ms to 2 s.  On failure GetLastError() is the last attempt's
// error.
bool RetryWhileInUse(const std::function<bool()>& attempt, DWORD bound_ms,
                     bool access_denied_counts);
