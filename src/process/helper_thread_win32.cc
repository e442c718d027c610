#include "process/helper_thread.h"

// Windows has no asynchronous signals: Ctrl-Break and the close events come
// on a thread of their own that the system makes, whatever the program runs.
void KeepAsyncSignalsFromThisThread() {}
