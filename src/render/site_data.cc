/*
 * Reads the lists' JSON text into SiteData and refuses it with a reason as soon as one check
 * fails. ParseSiteData checks the top level, ReadList one list and ReadPlace one place. Each looks
 * its fields up through Field, and the "where" text passed down puts "list 1: place 10: " in front
 * of an error. Times go through ParseIsoTime, which ReadableTime also uses to check a text before
 * cutting it up.
 */
#include "render/site_data.h"

#include <cstdio>

#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

// The position in this array is the kind number: ReadList turns a name into its index and
// SiteKindName turns it back. kKindTitles must keep the same order.
constexpr const char* kKindNames[kSiteKinds] = {"callers", "posters", "uploaders", "downloaders"};
constexpr const char* kKindTitles[kSiteKinds] = {"Top 10 Callers", "Top 10 Posters",
                                                 "Top 10 Uploaders", "Top 10 Downloaders"};

// The field of an object with its type, or a reason naming it.
const json* Field(const json& object, const char* name, json::value_t type, const std::string& where,
                  std::string& error) {
  // Callers check is_object() first, because a lookup by name makes sense only on an object.
  auto it = object.find(name);
  bool ok = it != object.end();
  if (ok) {
    // The library gives a non-negative integer the type number_unsigned, so comparing type() with
    // number_integer would refuse a plain 10. is_number_integer() accepts both and still refuses
    // 10.0.
    if (type == json::value_t::number_integer)
      ok = it->is_number_integer();
    else
      ok = it->type() == type;
  }
  if (!ok) {
    error = where + "\"" + name + "\" is missing or not of its type";
    return nullptr;
  }
  // Points into the parsed document, so it is valid only as long as ParseSiteData's root lives.
  return &*it;
}

bool ReadPlace(const json& item, int expected, const std::string& where, SitePlace& place,
               std::string& error) {
  if (!item.is_object()) {
    error = where + "is not an object";
    return false;
  }
  // Each lookup runs only if the one before it succeeded, so error keeps the first missing field
  // and a non-null last pointer proves that all five are there.
  const json* number = Field(item, "place", json::value_t::number_integer, where, error);
  const json* name = number ? Field(item, "name", json::value_t::string, where, error) : nullptr;
  const json* count = name ? Field(item, "count", json::value_t::number_integer, where, error) : nullptr;
  const json* percent = count ? Field(item, "percent", json::value_t::number_integer, where, error) : nullptr;
  const json* placeholder = percent ? Field(item, "placeholder", json::value_t::boolean, where, error) : nullptr;
  if (!placeholder) return false;
  if (number->get<std::int64_t>() != expected) {
    error = where + "\"place\" is not " + std::to_string(expected);
    return false;
  }
  std::int64_t p = percent->get<std::int64_t>();
  if (p < 0 || p > 100) {
    error = where + "\"percent\" is outside 0 to 100";
    return false;
  }
  place.place = expected;
  place.name = name->get<std::string>();
  place.count = count->get<std::int64_t>();
  place.percent = static_cast<int>(p);
  place.placeholder = placeholder->get<bool>();
  return true;
}

// On false the list may be partly filled; ParseSiteData then drops it without adding it to the
// data.
bool ReadList(const json& item, const std::string& where, SiteList& list, std::string& error) {
  if (!item.is_object()) {
    error = where + "is not an object";
    return false;
  }
  const json* kind = Field(item, "kind", json::value_t::string, where, error);
  const json* title = kind ? Field(item, "title", json::value_t::string, where, error) : nullptr;
  const json* bulletin = title ? Field(item, "bulletin", json::value_t::string, where, error) : nullptr;
  const json* total = bulletin ? Field(item, "total", json::value_t::number_integer, where, error) : nullptr;
  const json* places = total ? Field(item, "places", json::value_t::array, where, error) : nullptr;
  if (!places) return false;
  list.kind = -1;
  for (int k = 0; k < kSiteKinds; ++k)
    if (kind->get<std::string>() == kKindNames[k]) list.kind = k;
  if (list.kind < 0) {
    error = where + "\"kind\" is none of callers, posters, uploaders and downloaders";
    return false;
  }
  // The size must match before the loop below, which uses one index for both the JSON array and
  // the fixed array.
  if (places->size() != list.places.size()) {
    error = where + "\"places\" does not hold 10 places";
    return false;
  }
  list.title = title->get<std::string>();
  list.bulletin = bulletin->get<std::string>();
  list.total = total->get<std::int64_t>();
  // Index 0 must hold place 1, and so on to index 9 with place 10, so places out of order are
  // refused.
  for (std::size_t i = 0; i < list.places.size(); ++i)
    if (!ReadPlace((*places)[i], static_cast<int>(i + 1),
                   where + "place " + std::to_string(i + 1) + ": ", list.places[i], error))
      return false;
  return true;
}

// Reads exactly count decimal digits from position at; -1 stands for a non-digit or the end of the
// text, which no valid result can be. No sign or space is accepted.
int Digits(std::string_view text, std::size_t at, std::size_t count) {
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(int y, int m, int d) {
  // Years are counted from March, so a leap day falls at the end of its year: January and February
  // belong to the year before.
  y -= m <= 2;
  // Eras are 400 years long. The - 399 makes the division round down for a negative year, which
  // January of year 0 becomes after the shift.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = static_cast<int>(y - era * 400);
  // Day of the year with 1 March as day 0. For 25 December: (153 * 9 + 2) / 5 = 275, plus 24 is
  // 299.
  const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 2026-12-25 era is 5 and doe 9795: 730485 + 9795 - 719468 = 20812 days.
  return era * 146097 + doe - 719468;
}

}  // namespace

// kind must be 0 to 3; it is used as an index without a check, here and in SiteKindTitle.
const char* SiteKindName(int kind) { return kKindNames[kind]; }
const char* SiteKindTitle(int kind) { return kKindTitles[kind]; }

bool ParseSiteData(std::string_view text, SiteData& data, std::string& error) {
  // The last argument turns exceptions off: bad input gives a discarded value, tested next.
  json root = json::parse(text.begin(), text.end(), nullptr, false);
  if (root.is_discarded()) {
    error = "not valid JSON";
    return false;
  }
  if (!root.is_object()) {
    error = "not a JSON object";
    return false;
  }
  const json* generator = Field(root, "generator", json::value_t::string, "", error);
  const json* generated = generator ? Field(root, "generated", json::value_t::string, "", error) : nullptr;
  const json* lists = generated ? Field(root, "lists", json::value_t::array, "", error) : nullptr;
  if (!lists) return false;
  // From here on data is being changed, so after a false return its content is not to be used.
  data.generator = generator->get<std::string>();
  data.generated = generated->get<std::string>();
  if (!ParseIsoTime(data.generated, data.generated_time)) {
    error = "\"generated\" is no time of the form 2026-12-25T04:30:00+01:00";
    return false;
  }
  data.lists.clear();
  for (std::size_t i = 0; i < lists->size(); ++i) {
    SiteList list;
    if (!ReadList((*lists)[i], "list " + std::to_string(i + 1) + ": ", list, error)) return false;
    data.lists.push_back(std::move(list));
  }
  return true;
}

// Walks the whole vector without stopping at a match, which is how a later list of the same kind
// wins. The pointer is into data.lists and lasts until that vector changes.
const SiteList* FindSiteList(const SiteData& data, int kind) {
  const SiteList* found = nullptr;
  for (const SiteList& list : data.lists)
    if (list.kind == kind) found = &list;
  return found;
}

bool ParseIsoTime(std::string_view t, std::time_t& when) {
  // YYYY-MM-DDTHH:MM:SS followed by Z or +HH:MM / -HH:MM.
  if (t.size() < 20 || t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' || t[16] != ':')
    return false;
  int y = Digits(t, 0, 4), mo = Digits(t, 5, 2), d = Digits(t, 8, 2);
  int h = Digits(t, 11, 2), mi = Digits(t, 14, 2), s = Digits(t, 17, 2);
  // A Digits failure is -1 and falls below each lower bound here. Second 60 is let through for
  // leap seconds and counts as second 0 of the next minute.
  if (y < 0 || mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 ||
      s < 0 || s > 60)
    return false;
  int offset = 0;
  if (t.size() == 20 && t[19] == 'Z') {
    offset = 0;
  } else if (t.size() == 25 && (t[19] == '+' || t[19] == '-') && t[22] == ':') {
    int oh = Digits(t, 20, 2), om = Digits(t, 23, 2);
    if (oh < 0 || oh > 23 || om < 0 || om > 59) return false;
    offset = (oh * 60 + om) * 60 * (t[19] == '-' ? -1 : 1);
  } else {
    return false;
  }
  // The offset is subtracted because local time is UTC plus offset: 04:30 at +01:00 is 03:30 UTC.
  // when is written only on success.
  when = static_cast<std::time_t>(DaysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + s - offset);
  return true;
}

std::string ReadableTime(std::string_view iso) {
  static const char* const kMonths[] = {"January", "February", "March",     "April",
                                        "May",     "June",     "July",      "August",
                                        "September", "October", "November", "December"};
  std::time_t ignored;
  // A text that does not parse is returned unchanged; past this line the fixed positions and the
  // month index below are valid.
  if (!ParseIsoTime(iso, ignored)) return std::string(iso);
  int day = Digits(iso, 8, 2), month = Digits(iso, 5, 2);
  // Length 20 is the form ending in Z; otherwise the text from position 19 is the offset, such as
  // +01:00.
  std::string zone = iso.size() == 20 ? "UTC" : "UTC" + std::string(iso.substr(19));
  return std::to_string(day) + " " + kMonths[month - 1] + " " + std::string(iso.substr(0, 4)) +
         ", " + std::string(iso.substr(11, 5)) + " (" + zone + ")";
}
