/*
 * Turns filled top tables into one JSON and one CSV text, wholly in memory. Both builders take
 * each place from PlaceOfList, so the two formats agree on names, counts and percentages. A name
 * is turned from code page 437 into UTF-8 first and escaped only then, since the escapers expect
 * UTF-8. Nothing is kept between calls, but the tables and base names a DataList points to must
 * outlive the call.
 */
#include "toplists/list_data.h"

#include <cstdio>

#include "base/cp437.h"
#include "config/version.h"
#include "toplists/template_codes.h"

namespace {

constexpr int kPlaces = 10;

std::string_view TrueFalse(bool value) { return value ? "true" : "false"; }

// The figures of one place as both files give them.
struct PlaceData {
  int place;
  std::string name;  // UTF-8
  std::int32_t count;
  unsigned percent;
  bool placeholder;
};

// place counts from 1, hence the step down for the array; list.table is followed unchecked and
// must not be null.
PlaceData PlaceOfList(const DataList& list, int place) {
  const TopEntry& entry = list.table->places[place - 1];
  return {place, Cp437Text(entry.name.View()), entry.count,
          PlacePercent(*list.table, place), IsPlaceholder(entry)};
}

}  // namespace

std::string_view KindName(StatKind kind) {
  switch (kind) {
    case StatKind::Callers: return "callers";
    case StatKind::Posters: return "posters";
    case StatKind::Uploaders: return "uploaders";
    case StatKind::Downloaders: return "downloaders";
  }
  return "";
}

std::string Cp437Text(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size() * 3);
  for (char c : cp437) out += Cp437Utf8(static_cast<std::uint8_t>(c));
  return out;
}

std::string JsonString(std::string_view utf8) {
  std::string out = "\"";
  for (char c : utf8) {
    // Where char is signed, a UTF-8 byte such as 0xC3 would be negative, pass for one below 0x20
    // and be escaped as a control character.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      out += escape;
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

std::string CsvField(std::string_view utf8) {
  const bool formula =
      !utf8.empty() && (utf8[0] == '=' || utf8[0] == '+' || utf8[0] == '-' || utf8[0] == '@');
  if (!formula && utf8.find_first_of(",\"\r\n") == std::string_view::npos)
    return std::string(utf8);
  // The ' stands inside the quotes and so belongs to the field's value: +1 goes out as "'+1",
  // while the JSON keeps +1.
  std::string out = formula ? "\"'" : "\"";
  for (char c : utf8) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::string_view BaseNameOf(std::string_view output_base) {
  // The folder is a prefix of the name, so its length is where the base name starts; the result
  // points into the caller's text.
  return output_base.substr(FolderOf(output_base).size());
}

std::string_view FolderOf(std::string_view output_base) {
  const std::size_t last = output_base.find_last_of("\\/:");
  return last == std::string_view::npos ? std::string_view() : output_base.substr(0, last + 1);
}

bool IsPlaceholder(const TopEntry& entry) {
  return entry.count == 0 && entry.name.View() == kNotAvailable;
}

std::string ListsJson(std::span<const DataList> lists, std::string_view generated) {
  std::string out = "{\n  \"generator\": " + JsonString(std::string("ZARN_TOP ") + kVersion) +
                    ",\n  \"generated\": " + JsonString(generated) + ",\n  \"lists\": [";
  for (std::size_t i = 0; i < lists.size(); ++i) {
    const DataList& list = lists[i];
    // The comma goes before each list but the first, as JSON allows none after the last; the
    // places instead leave it out after place 10.
    out += i == 0 ? "\n" : ",\n";
    out += "    {\n      \"kind\": " + JsonString(KindName(list.kind)) +
           ",\n      \"title\": " + JsonString(ListTitle(list.kind)) +
           ",\n      \"bulletin\": " + JsonString(Cp437Text(BaseNameOf(list.output_base))) +
           ",\n      \"total\": " + std::to_string(list.table->Total) +
           ",\n      \"places\": [\n";
    for (int place = 1; place <= kPlaces; ++place) {
      const PlaceData p = PlaceOfList(list, place);
      out += "        {\"place\": " + std::to_string(p.place) + ", \"name\": " +
             JsonString(p.name) + ", \"count\": " + std::to_string(p.count) +
             ", \"percent\": " + std::to_string(p.percent) + ", \"placeholder\": ";
      out += TrueFalse(p.placeholder);
      out += place < kPlaces ? "},\n" : "}\n";
    }
    out += "      ]\n    }";
  }
  // With no lists the bracket opened above closes at once, giving [].
  out += lists.empty() ? "]\n}\n" : "\n  ]\n}\n";
  return out;
}

// Kind and title are repeated on each row, so two lists give 20 rows after the header; no lists
// give the header alone.
std::string ListsCsv(std::span<const DataList> lists, std::string_view generated) {
  std::string out = "kind,title,place,name,count,percent,placeholder,generated\r\n";
  const std::string when = CsvField(generated);
  for (const DataList& list : lists) {
    const std::string kind = CsvField(KindName(list.kind));
    const std::string title = CsvField(ListTitle(list.kind));
    for (int place = 1; place <= kPlaces; ++place) {
      const PlaceData p = PlaceOfList(list, place);
      out += kind + "," + title + "," + std::to_string(p.place) + "," + CsvField(p.name) + "," +
             std::to_string(p.count) + "," + std::to_string(p.percent) + ",";
      out += TrueFalse(p.placeholder);
      out += "," + when + "\r\n";
    }
  }
  return out;
}
