// The lists of a run as data for a web site or a BBS front-end: the same
// ten places as the bulletins, as JSON and as CSV.  Names come as UTF-8
// text from their code page 437 bytes, escaped as each format needs, so
// a name that holds pipe codes, escape bytes or quotes stays a name.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "toplists/list_kinds.h"
#include "toplists/top_table.h"

// The files, beside the callers' bulletin.
inline constexpr char kListDataJson[] = "TOP10.JSON";
inline constexpr char kListDataCsv[] = "TOP10.CSV";

// One list as the data files show it.
struct DataList {
  StatKind kind;
  std::string_view output_base;  // as configured, folder included (CP437)
  const TopTable* table;
};

// "callers", "posters", "uploaders", "downloaders".
std::string_view KindName(StatKind kind);

// The code page 437 bytes as UTF-8, every byte as its screen glyph (the
// control bytes too, as the console shows them).
std::string Cp437Text(std::string_view cp437);

// A JSON string of UTF-8 text: quotes, backslashes and control
// characters escaped, in quotes.
std::string JsonString(std::string_view utf8);

// One CSV field of UTF-8 text (RFC 4180): quoted, inner quotes doubled,
// when it holds a comma, a quote, CR or LF; a field that begins with
// = + - or @ is quoted with a ' in front, so that a spreadsheet shows it
// as text instead of running it as a formula.
std::string CsvField(std::string_view utf8);

// The base name without its folder ("C:\QUORVA\TEXT\TOPCALL" gives
// "TOPCALL"), and the folder with its last separator ("C:\QUORVA\TEXT\";
// "" for a bare name).  Both "\" and "/" separate, and a drive's ":".
std::string_view BaseNameOf(std::string_view output_base);
std::string_view FolderOf(std::string_view output_base);

// A place that no user has filled: the placeholder name with count 0.
bool IsPlaceholder(const TopEntry& entry);

// The whole TOP10.JSON (LF line ends) and TOP10.CSV (CR LF line ends,
// header line first), generated the time given (ISO 8601).
std::string ListsJson(std::span<const DataList> lists, std::string_view generated);
std::string ListsCsv(std::span<const DataList> lists, std::string_view generated);
