// The lists as data, read back from the TOP10.JSON that `zarn_top -JSON`
// writes beside the bulletins: the run's time and, for each list the run
// built, its kind, title, bulletin name, total and ten places.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

// The four kinds in the order of ZARN_TOP.CFG's output names.
constexpr int kSiteKinds = 4;

// "callers", "posters", "uploaders", "downloaders": the JSON's kind and
// the base name of the list's files on the site.
const char* SiteKindName(int kind);

// "Top 10 Callers" ...: the heading of a list that has no data tonight.
const char* SiteKindTitle(int kind);

struct SitePlace {
  int place = 0;
  std::string name;  // UTF-8
  std::int64_t count = 0;
  int percent = 0;
  bool placeholder = false;
};

struct SiteList {
  int kind = 0;  // 0..3, as SiteKindName
  std::string title;
  std::string bulletin;  // base name as configured, no folder
  std::int64_t total = 0;
  std::array<SitePlace, 10> places;
};

struct SiteData {
  std::string generator;
  std::string generated;  // ISO 8601 with the offset, as written
  std::time_t generated_time = 0;
  std::vector<SiteList> lists;
};

// Parses and checks the file: every field of the format there with its
// type, ten places numbered 1 to 10, a known kind, a time that reads.
// False with the reason (naming the field) otherwise.
bool ParseSiteData(std::string_view json, SiteData& data, std::string& error);

// The list of that kind, the last one when a run built it twice; null
// when the run did not build it.
const SiteList* FindSiteList(const SiteData& data, int kind);

// "2026-12-25T04:30:00+01:00" as the moment it names; false when the text
// is not that form.
bool ParseIsoTime(std::string_view text, std::time_t& when);

// The time for people: "25 December 2026, 04:30 (UTC+01:00)", in the
// zone the run was made in.
std::string ReadableTime(std::string_view iso);
