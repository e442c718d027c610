// Publishes the Top 10 lists as a small web site: the four .ANS bulletins
// of ZARN_TOP.CFG in the current folder and the TOP10.JSON beside them
// (from `zarn_top -JSON`) become an index page, one page per list, the
// lists' pictures and the data files, swapped in whole.
//
//   cd /home/bbs/top && zarn_site -o /var/www/bbs/top --title "Zarnwood Station BBS"
//
// Inputs are opened by the rules of zarn_top's own files (the DOS names of
// ZARN_TOP.CFG mapped and found case-blind, the link and file-kind rules);
// the site's own names are fixed and never come from the inputs.
#include <sys/stat.h>

#include <string>
#include <string_view>
#include <vector>

#include "base/cp437.h"
#include "base/escaped_text.h"
#include "base/text.h"
#include "config/config_rec.h"
#include "files/dos_file.h"
#include "files/file_failure.h"
#include "process/standard_streams.h"
#include "render/pixel_font_ttf.h"
#include "render/screen_grid.h"
#include "render/site_data.h"
#include "render/site_folder.h"
#include "render/site_pages.h"
#include "render/site_picture.h"
#include "toplists/list_data.h"
#include "toplists/list_kinds.h"

namespace {

constexpr int kStatusPublished = 0;
constexpr int kStatusFailed = 1;      // nothing published, the old site kept
constexpr int kStatusUsage = 2;
constexpr int kStatusPartial = 3;     // published, but a list was not built

// No bulletin or data file of a BBS comes near this; a bigger one is no
// bulletin and is not read whole into memory.
constexpr std::size_t kInputLimit = 1 << 20;

// A bulletin may be written up to this long before the run's time in the
// data, or after the data file, and still belong to that run.
constexpr std::time_t kSameRunSlack = 60;

constexpr const char kUsage[] =
    "usage: zarn_site -o SITE [--title TEXT] [--url BASE]\n"
    "\n"
    "Publishes the Top 10 lists of ZARN_TOP.CFG in the current folder as a web\n"
    "site: index.html, one page per list, the pictures and TOP10.JSON/CSV.\n"
    "  -o SITE      the site: a symbolic link that zarn_site turns to each new\n"
    "               night's folder beside it (made on the first run)\n"
    "  --title TEXT the site's title (default \"Top 10\")\n"
    "  --url BASE   the address the site is served at, for the pictures of\n"
    "               link previews (og:image); without it they are relative\n"
    "  --help       this text\n"
    "Exit status: 0 published, 1 nothing published (the old site kept),\n"
    "2 a usage error, 3 published but a list was not built.\n";

struct Options {
  std::string out;
  std::string title = "Top 10";
  std::string url;
};

void Say(const std::string& line) {
  std::string text = "zarn_site: " + EscapedText(line) + "\n";
  WriteStandardError(text.data(), text.size());
}

int Usage(const std::string& why) {
  Say(why);
  WriteStandardError(kUsage, sizeof kUsage - 1);
  return kStatusUsage;
}

// An address for og:image: http or https, and nothing that could end the
// attribute or the address.
bool PlainUrl(std::string_view url) {
  if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) return false;
  for (char c : url)
    if (static_cast<unsigned char>(c) <= 32 || c == 127 || c == '"' || c == '\'' || c == '<' ||
        c == '>' || c == '\\' || c == '`')
      return false;
  return true;
}

bool ValidUtf8(std::string_view text) {
  char32_t code_point;
  for (std::size_t i = 0; i < text.size();)
    if (!NextUtf8(text, i, code_point)) return false;
  return true;
}

std::string ParseArgs(int argc, char** argv, Options& options, bool& help) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    auto value = [&]() -> const char* { return ++i < argc ? argv[i] : nullptr; };
    if (arg == "--help" || arg == "-h") {
      help = true;
    } else if (arg == "-o" || arg == "--output") {
      const char* v = value();
      if (!v) return "-o needs the site's folder name";
      options.out = v;
    } else if (arg == "--title") {
      const char* v = value();
      if (!v) return "--title needs a text";
      options.title = v;
      if (!ValidUtf8(options.title)) return "--title takes UTF-8 text";
    } else if (arg == "--url") {
      const char* v = value();
      if (!v) return "--url needs an address";
      options.url = v;
      if (!PlainUrl(options.url)) return "--url takes an http:// or https:// address without blanks or quotes";
    } else {
      return "unknown option " + std::string(arg);
    }
  }
  if (help) return "";
  if (options.out.empty()) return "-o SITE is needed";
  return "";
}

// What the DOS layer said about the file's failed call, or a plain text.
std::string FailureText(const FileFailure& failure, const std::string& dos_name) {
  char text[1400];
  if (FormatFileFailure(failure, true, text, sizeof text) > 0) return text;
  const int code = failure.code;
  return "cannot read " + dos_name + ": " + DosErrorText(code) + " (error " + std::to_string(code) + ")";
}

std::string AbsolutePath(const std::string& dos_name) {
  char path[4096];
  AbsoluteHostPath(HostPath(dos_name).c_str(), path, sizeof path);
  return path;
}

struct Input {
  std::string bytes;
  bool missing = false;  // "file not found": not there tonight
  std::time_t mtime = 0;
};

// Reads a text file by its DOS name through the DOS file layer.  False
// with a message for any failure but a file that is not there.
bool ReadInput(const std::string& dos_name, Input& input, std::string& error) {
  DosFile file;
  DosError code = OpenTextFile(dos_name, file);
  if (code == kDosFileNotFound) {
    input.missing = true;
    return true;
  }
  if (code != kDosOk) {
    error = FailureText(file.failure, dos_name);
    return false;
  }
  struct stat st;
  if (::fstat(static_cast<int>(file.handle.value), &st) == 0) input.mtime = st.st_mtime;
  char buffer[65536];
  for (;;) {
    std::size_t got = 0;
    code = ReadFile(file, buffer, sizeof buffer, got);
    if (code != kDosOk) {
      error = FailureText(file.failure, dos_name);
      CloseFile(file);
      return false;
    }
    if (got == 0) break;
    input.bytes.append(buffer, got);
    if (input.bytes.size() > kInputLimit) {
      error = dos_name + " (" + AbsolutePath(dos_name) + ") is larger than 1 MB; not read";
      CloseFile(file);
      return false;
    }
  }
  CloseFile(file);
  return true;
}

bool ReadConfig(ConfigRec& config, std::string& error) {
  DosFile file;
  DosError code = OpenRecordFile(kConfigFileName, file);
  if (code == kDosFileNotFound) {
    error = "no ZARN_TOP.CFG in " + CurrentDirectory() + "; run zarn_top -CONFIG there first";
    return false;
  }
  if (code != kDosOk) {
    error = FailureText(file.failure, kConfigFileName);
    return false;
  }
  std::size_t got = 0;
  code = ReadFile(file, &config, sizeof config, got);
  const FileFailure read_failure = file.failure;
  CloseFile(file);
  if (code != kDosOk) {
    error = FailureText(read_failure, kConfigFileName);
    return false;
  }
  if (got < sizeof config) {
    error = std::string(kConfigFileName) + " is shorter than its 313 bytes (damaged record)";
    return false;
  }
  return true;
}

// The bulletin's base name, as configured, of a list of the site.
std::string_view OutputName(const ConfigRec& config, int kind) {
  return OutputBase(static_cast<StatKind>(kind + 1), config);
}

struct Night {
  Input json, csv;
  SiteData data;
  bool have_data = false;
  Input bulletins[kSiteKinds];
  ScreenGrid grids[kSiteKinds];
  SiteListView views[kSiteKinds];
};

// Which lists are built: a list needs its bulletin and data that name it
// (its kind with the bulletin's name as configured), and the bulletin must
// be of the data's run: not older than the run's time, not newer than the
// data file (a later run without -JSON).
void DecideLists(const ConfigRec& config, Night& night) {
  for (int kind = 0; kind < kSiteKinds; ++kind) {
    SiteListView& view = night.views[kind];
    view.kind = kind;
    const std::string dos_name = ComposeName(OutputName(config, kind), ".ANS");
    const std::string shown = std::string(BaseNameOf(dos_name));
    const SiteList* list = night.have_data ? FindSiteList(night.data, kind) : nullptr;
    const Input& bulletin = night.bulletins[kind];
    if (bulletin.missing) {
      view.missing = "its bulletin " + shown + " is missing";
    } else if (!night.have_data) {
      view.missing = "TOP10.JSON is missing";
    } else if (!list) {
      view.missing = "TOP10.JSON holds no data for it (the last run did not build it)";
    } else if (const std::string configured = Cp437Text(BaseNameOf(OutputName(config, kind)));
               !SameIgnoringCase(list->bulletin, configured)) {
      view.missing = "TOP10.JSON names the bulletin " + list->bulletin + ", not " + configured;
    } else if (bulletin.mtime + kSameRunSlack < night.data.generated_time) {
      view.missing = "its bulletin " + shown + " is older than the data of TOP10.JSON";
    } else if (bulletin.mtime > night.json.mtime + kSameRunSlack) {
      view.missing = "its bulletin " + shown + " is newer than TOP10.JSON (a run without -JSON)";
    } else {
      night.grids[kind] = InterpretBulletin(bulletin.bytes);
      view.data = list;
      view.grid = &night.grids[kind];
    }
  }
}

// Every file of the site, in memory, in the order they are written.
bool SiteFiles(const Options& options, Night& night, std::vector<SiteFile>& files, std::string& error) {
  SiteInfo site;
  site.title = options.title;
  site.base_url = options.url;
  site.data = night.have_data ? &night.data : nullptr;
  site.have_csv = night.have_data && !night.csv.missing;
  if (!SitePictures(night.views, files, error)) return false;
  for (const SiteListView& view : night.views)
    if (view.data) files.push_back({SiteListFile(view.kind, ".html"), SiteListPage(site, view)});
  if (site.data) files.push_back({kSiteJson, night.json.bytes});
  if (site.have_csv) files.push_back({kSiteCsv, night.csv.bytes});
  files.push_back({kSiteFont, PixelFontTtf()});
  files.push_back({kSiteStyle, SiteStyleSheet()});
  files.push_back({kSiteIndex, SiteIndexPage(site, night.views)});
  return true;
}

int Run(const Options& options) {
  std::string error;
  ConfigRec config;
  if (!ReadConfig(config, error)) {
    Say(error);
    return kStatusFailed;
  }
  Night night;
  // The data files sit in the folder of the Top Callers bulletin.
  const std::string folder(FolderOf(OutputBase(StatKind::Callers, config)));
  const std::string json_name = ComposeName(folder, kSiteJson);
  if (!ReadInput(json_name, night.json, error) || !ReadInput(ComposeName(folder, kSiteCsv), night.csv, error)) {
    Say(error);
    return kStatusFailed;
  }
  if (!night.json.missing) {
    if (!ParseSiteData(night.json.bytes, night.data, error)) {
      Say(json_name + " (" + AbsolutePath(json_name) + "): " + error);
      return kStatusFailed;
    }
    night.have_data = true;
  }
  for (int kind = 0; kind < kSiteKinds; ++kind)
    if (!ReadInput(ComposeName(OutputName(config, kind), ".ANS"), night.bulletins[kind], error)) {
      Say(error);
      return kStatusFailed;
    }
  DecideLists(config, night);

  std::vector<SiteFile> files;
  if (!SiteFiles(options, night, files, error) || !PublishSite(options.out, files, error)) {
    Say(error + "; the site is as it was");
    return kStatusFailed;
  }
  int status = kStatusPublished;
  for (const SiteListView& view : night.views) {
    if (view.data) continue;
    Say(std::string(SiteKindTitle(view.kind)) + " not built: " + view.missing);
    status = kStatusPartial;
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  OpenClosedStandardStreams();
  NameRunningProgram("zarn_site");
  Options options;
  bool help = false;
  if (std::string why = ParseArgs(argc, argv, options, help); !why.empty()) return Usage(why);
  if (help) {
    WriteStandardOutput(kUsage, sizeof kUsage - 1);
    return 0;
  }
  return Run(options);
}
