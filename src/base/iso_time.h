// The time of a run as ISO 8601 local time with its offset from UTC,
// "2026-12-25T04:30:00+01:00", as the list data files carry it.
#pragma once

#include <ctime>
#include <string>

// The broken-down local time and its offset east of UTC in seconds,
// written out; the offset is rounded down to whole minutes.
std::string IsoTimeText(const std::tm& local, long offset_seconds);

// The moment in the host's local time zone.
std::string IsoLocalTime(std::time_t moment);
