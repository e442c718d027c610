#include "base/iso_time.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Days from 1970-01-01 to the given day of the proleptic Gregorian
// calendar (month 1..12), so that a broken-down local time can be read
// as seconds without timegm, which not every host has.
long long DaysFromCivil(long long year, unsigned month, unsigned day) {
  year -= month <= 2;
  const long long era = (year >= 0 ? year : year - 399) / 400;
  const unsigned year_of_era = static_cast<unsigned>(year - era * 400);
  const unsigned day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const unsigned day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + static_cast<long long>(day_of_era) - 719468;
}

long long SecondsOf(const std::tm& t) {
  return DaysFromCivil(t.tm_year + 1900LL, static_cast<unsigned>(t.tm_mon + 1),
                       static_cast<unsigned>(t.tm_mday)) * 86400LL +
         t.tm_hour * 3600LL + t.tm_min * 60LL + t.tm_sec;
}

}  // namespace

std::string IsoTimeText(const std::tm& local, long offset_seconds) {
  const long minutes = offset_seconds >= 0 ? offset_seconds / 60 : -((-offset_seconds + 59) / 60);
  const long away = std::labs(minutes);
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d",
                local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                local.tm_min, local.tm_sec, minutes < 0 ? '-' : '+',
                static_cast<int>(away / 60 % 100), static_cast<int>(away % 60));
  return text;
}

std::string IsoLocalTime(std::time_t moment) {
  // Called once a run, on the main thread: the shared results of
  // localtime and gmtime are copied at once.  A host that cannot tell the
  // local time gives UTC.
  const std::tm* utc_result = std::gmtime(&moment);
  std::tm utc{};
  if (utc_result != nullptr) {
    utc = *utc_result;
  } else {
    utc.tm_mday = 1;  // 1970-01-01, the start of the clock
    utc.tm_year = 70;
  }
  const std::tm* local_result = std::localtime(&moment);
  if (local_result == nullptr) return IsoTimeText(utc, 0);
  const std::tm local = *local_result;
  // The offset is what the local clock reads less UTC, both read as if
  // they were UTC.
  return IsoTimeText(local, static_cast<long>(SecondsOf(local) - SecondsOf(utc)));
}
