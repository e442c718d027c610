/*
 * Repeats a file operation while the thread's last error says the file is in use, sleeping between
 * tries.
 */
#include "files/in_use_retry_win32.h"

bool RetryWhileInUse(const std::function<bool()>& attempt, DWORD bound_ms,
                     bool access_denied_counts) {
  DWORD waited = 0;
  DWORD step = 50;
  for (;;) {
    if (attempt()) return true;
    const DWORD err = GetLastError();
    const bool in_use = err == ERROR_SHARING_VIOLATION || err == ERROR_LOCK_VIOLATION ||
                        (access_denied_counts && err == ERROR_ACCESS_DENIED);
    if (!in_use || waited >= bound_ms) {
      SetLastError(err);
      return false;
    }
    // Cut to the time left: a bound of 400 waits 50, 75, 112 and 163 ms, then tries once more.
    const DWORD wait = step < bound_ms - waited ? step : bound_ms - waited;
    Sleep(wait);
    waited += wait;
    step = step + step / 2 < 2000 ? step + step / 2 : 2000;
    SetLastError(err);
  }
}
