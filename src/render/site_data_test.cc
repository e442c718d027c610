/*
 * Tests the JSON reader and the time functions on texts built in memory. Places makes the array's
 * content and Data wraps it in a complete document, so each refusal case starts from a valid text
 * and spoils one thing. The tables pair each input with the expected result.
 */
#include "render/site_data.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Nine filled places and a replaceable tenth. The names hold an escaped é and an escaped quote, so
// that decoding is tested too; counts run from 99 down to 91.
std::string Places(const std::string& tenth = "{\"place\": 10, \"name\": \"<Not Available>\", \"count\": 0, "
                                               "\"percent\": 0, \"placeholder\": true}") {
  std::string out;
  for (int p = 1; p <= 9; ++p)
    out += "{\"place\": " + std::to_string(p) + ", \"name\": \"N\\u00e9\\\"" + std::to_string(p) +
           "\", \"count\": " + std::to_string(100 - p) + ", \"percent\": 9, \"placeholder\": false},";
  return out + tenth;
}

// One document with a single list; kind and generated can be replaced to spoil just that field.
std::string Data(const std::string& places, const std::string& kind = "posters",
                 const std::string& generated = "2026-12-25T04:30:00+01:00") {
  return "{\"generator\": \"ZARN_TOP 1.05\", \"generated\": \"" + generated +
         "\", \"lists\": [{\"kind\": \"" + kind + "\", \"title\": \"Top 10 Posters\", \"bulletin\": "
         "\"TOPPOST\", \"total\": 1000, \"places\": [" + places + "]}]}";
}

TEST(SiteData, ReadsTheListsOfARun) {
  SiteData data;
  std::string error;
  ASSERT_TRUE(ParseSiteData(Data(Places()), data, error)) << error;
  EXPECT_EQ(data.generated_time, 1798169400);  // 2026-12-25 03:30 UTC
  ASSERT_EQ(data.lists.size(), 1u);
  const SiteList& list = data.lists[0];
  EXPECT_EQ(list.kind, 1);
  EXPECT_EQ(list.bulletin, "TOPPOST");
  EXPECT_EQ(list.places[0].name, "N\xc3\xa9\"1");
  EXPECT_EQ(list.places[8].count, 91);
  EXPECT_TRUE(list.places[9].placeholder);
  EXPECT_EQ(FindSiteList(data, 1), &list);
  EXPECT_EQ(FindSiteList(data, 0), nullptr);
}

// Each expected text need only occur within the error, so the cases can leave out the changing end
// of a message. Cutting at the last ",{" drops the tenth place and leaves nine. The last case
// swaps the seven characters of the escape for a raw byte, which is not valid UTF-8.
TEST(SiteData, RefusesWhatIsNotTheFormatWithTheFieldNamed) {
  const struct {
    std::string json;
    const char* error;
  } cases[] = {
      {"{\"lists\": [", "not valid JSON"},
      {"[]", "not a JSON object"},
      {"{\"generator\": \"x\", \"lists\": []}", "\"generated\" is missing or not of its type"},
      {Data(Places(), "posters", "yesterday"), "\"generated\" is no time of the form"},
      {Data(Places(), "sysops"), "list 1: \"kind\" is none of"},
      {Data(Places().substr(0, Places().rfind(",{"))), "list 1: \"places\" does not hold 10 places"},
      {Data(Places("{\"place\": 11, \"name\": \"x\", \"count\": 0, \"percent\": 0, \"placeholder\": true}")),
       "list 1: place 10: \"place\" is not 10"},
      {Data(Places("{\"place\": 10, \"name\": \"x\", \"count\": \"0\", \"percent\": 0, \"placeholder\": true}")),
       "list 1: place 10: \"count\" is missing or not of its type"},
      {Data(Places("{\"place\": 10, \"name\": \"x\", \"count\": 0, \"percent\": 101, \"placeholder\": true}")),
       "\"percent\" is outside 0 to 100"},
      {Data(Places()).replace(Data(Places()).find("N\\u00e9"), 7, "N\xe9"), "not valid JSON"},  // not UTF-8
  };
  for (const auto& c : cases) {
    SiteData data;
    std::string error;
    EXPECT_FALSE(ParseSiteData(c.json, data, error)) << c.json;
    EXPECT_NE(error.find(c.error), std::string::npos) << error << " / " << c.error;
  }
}

// The first two rows name the same moment in two zones and must give the same number. The third
// has a negative offset, so its UTC time is later, 05:30. The refused rows have a month 13, a
// space for the T and an offset without its colon.
TEST(SiteData, TimesWithTheirOffset) {
  const struct {
    const char* text;
    bool ok;
    std::time_t when;
    const char* readable;
  } cases[] = {
      {"2026-12-25T04:30:00+01:00", true, 1798169400, "25 December 2026, 04:30 (UTC+01:00)"},
      {"2026-12-25T03:30:00Z", true, 1798169400, "25 December 2026, 03:30 (UTC)"},
      {"2026-06-01T00:00:00-05:30", true, 1780291800, "1 June 2026, 00:00 (UTC-05:30)"},
      {"2026-13-01T00:00:00Z", false, 0, "2026-13-01T00:00:00Z"},
      {"2026-12-25 04:30:00+01:00", false, 0, "2026-12-25 04:30:00+01:00"},
      {"2026-12-25T04:30:00+0100", false, 0, "2026-12-25T04:30:00+0100"},
  };
  for (const auto& c : cases) {
    std::time_t when = 0;
    EXPECT_EQ(ParseIsoTime(c.text, when), c.ok) << c.text;
    // The moment is compared only for accepted texts; the readable form is checked for every row,
    // as a refused text must come back unchanged.
    if (c.ok) {
      EXPECT_EQ(when, c.when) << c.text;
    }
    EXPECT_EQ(ReadableTime(c.text), c.readable);
  }
}

}  // namespace
