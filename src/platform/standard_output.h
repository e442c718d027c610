// Standard output as raw bytes, for the run-time error line: no text-mode
// translation on any host, so its CR LF arrives as written.
#pragma once

#include <cstddef>

// Writes all size bytes, or as many as standard output takes; a closed or
// failing standard output is no reason to stop the exit that follows.
// Safe in a signal handler.
void WriteStandardOutput(const char* bytes, std::size_t size);
