// Test fixture: writes TOP10.JSON and TOP10.CSV of all four lists of the
// installation in the current folder, in the format `zarn_top -JSON`
// writes, from the same scan of USERS.DAT the bulletins come from.
//
// LEAD: stand-in for `zarn_top -ALL -JSON` while that switch is on another
// branch; tests/web/run_site_check.sh uses zarn_top's own files when they
// are there and this only when they are not.  Remove it once merged.
#include <cstdio>
#include <ctime>
#include <string>

#include "base/cp437.h"
#include "bbsdata/system_rec.h"
#include "config/config_rec.h"
#include "toplists/list_kinds.h"
#include "toplists/template_codes.h"
#include "toplists/user_scan.h"

namespace {

std::string Utf8(std::string_view cp437) {
  std::string out;
  for (char c : cp437) out += Cp437Utf8(static_cast<std::uint8_t>(c));
  return out;
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  // unsigned matters: as a signed char, a UTF-8 byte of 128 or more would be negative and pass for
  // a control character below. Such bytes are copied as they are.
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 32) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", c);
      out += esc;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string CsvField(std::string text) {
  bool quote = text.find_first_of(",\"\r\n") != std::string::npos;
  // A spreadsheet may take a field with one of these first characters for a formula; the
  // apostrophe makes it text. So =A"B comes out as "'=A""B", its inner quote doubled.
  if (!text.empty() && (text[0] == '=' || text[0] == '+' || text[0] == '-' || text[0] == '@')) {
    text = "'" + text;
    quote = true;
  }
  if (!quote) return text;
  std::string out = "\"";
  for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

std::string Now() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &tm);
  std::string t = text;
  // %z gives the offset without a colon, such as +0100. Date and time take 19 characters and +01
  // three more, so the colon goes in at 22 to make +01:00.
  return t.substr(0, 22) + ":" + t.substr(22);
}

bool Write(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose runs even after a short write, and its result counts because buffered bytes may fail to
  // reach the disk only then.
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? std::string(argv[1]) + "/" : "";
  ConfigRec config;
  SystemRec system;
  // The order matters: SysPath is known only after LoadConfig, and || skips the second call when
  // the first fails.
  if (!LoadConfig(config) || ReadSystemRec(config.SysPath.Str(), system) != 0) {
    std::fprintf(stderr, "write_top10_data: no installation here\n");
    return 1;
  }
  static ListTables tables;
  // These four arrays run in parallel: index k must mean the same list in each.
  const StatKind kinds[] = {StatKind::Callers, StatKind::Posters, StatKind::Uploaders, StatKind::Downloaders};
  const char* names[] = {"callers", "posters", "uploaders", "downloaders"};
  const char* titles[] = {"Top 10 Callers", "Top 10 Posters", "Top 10 Uploaders", "Top 10 Downloaders"};
  const ShortStr<50>* bulletins[] = {&config.OutCallers, &config.OutPosters, &config.OutUploaders,
                                     &config.OutDownloaders};
  KindSet all = 0;
  // One bit per list, joined so that a single scan fills all four tables.
  for (StatKind kind : kinds) all |= KindBit(kind);
  ScanUsers(all, system, tables);
  // Taken once, so both files and every CSV row carry the same time.
  const std::string generated = Now();
  std::string json = "{\n  \"generator\": \"ZARN_TOP 1.05\",\n  \"generated\": \"" + generated +
                     "\",\n  \"lists\": [\n";
  std::string csv = "kind,title,place,name,count,percent,placeholder,generated\r\n";
  for (int k = 0; k < 4; ++k) {
    const TopTable& table = TableOf(tables, kinds[k]);
    std::string base = bulletins[k]->Str();
    // Keeps the file name only, whichever separator comes last: C:\BBS\TOP.ANS gives TOP.ANS, and
    // a bare name stays whole.
    std::size_t cut = base.find_last_of("\\/:");
    if (cut != std::string::npos) base = base.substr(cut + 1);
    json += std::string("    {\n      \"kind\": \"") + names[k] + "\",\n      \"title\": \"" + titles[k] +
            "\",\n      \"bulletin\": " + JsonString(base) + ",\n      \"total\": " +
            std::to_string(table.Total) + ",\n      \"places\": [\n";
    for (int p = 1; p <= 10; ++p) {
      const TopEntry& entry = table.places[p - 1];
      const std::string name = Utf8(entry.name.View());
      // Both must hold, so a user who bears the placeholder's name but has a count is still a real
      // entry.
      const bool placeholder = entry.name.View() == kNotAvailable && entry.count == 0;
      const int percent = PlacePercent(table, p);
      // Place p is at index p - 1. The tenth place gets no comma, since JSON allows none before
      // the closing bracket; the lists below follow the same rule.
      json += "        {\"place\": " + std::to_string(p) + ", \"name\": " + JsonString(name) +
              ", \"count\": " + std::to_string(entry.count) + ", \"percent\": " + std::to_string(percent) +
              ", \"placeholder\": " + (placeholder ? "true" : "false") + "}" + (p < 10 ? ",\n" : "\n");
      csv += std::string(names[k]) + "," + CsvField(titles[k]) + "," + std::to_string(p) + "," + CsvField(name) +
             "," + std::to_string(entry.count) + "," + std::to_string(percent) + "," +
             (placeholder ? "true" : "false") + "," + generated + "\r\n";
    }
    json += std::string("      ]\n    }") + (k < 3 ? ",\n" : "\n");
  }
  json += "  ]\n}\n";
  // Both texts are complete before either file is opened, and a failure on the JSON file leaves
  // the CSV file untouched.
  if (!Write(folder + "TOP10.JSON", json) || !Write(folder + "TOP10.CSV", csv)) {
    std::fprintf(stderr, "write_top10_data: cannot write the files\n");
    return 1;
  }
  return 0;
}
