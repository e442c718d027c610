// Shows and publishes bulletin files the way a caller's screen shows them:
// pipe colour codes and the ANSI sequences of ANSI editors drawn on an
// 80-column PC screen, code page 437 glyphs and the 16 PC colours.
//
//   zarn_preview TOPCALL.ANS                 the bulletin in this terminal
//   zarn_preview --html -o /var/www/top *.ANS  one HTML page a bulletin
//   zarn_preview --png TOPCALL.ANS >top.png  a picture in the VGA font
//   zarn_preview --ansi TOPCALL.ANS          pipe codes turned into SGR
//
// Nothing of a file reaches the terminal undrawn: its escape sequences are
// interpreted on the grid or skipped, never passed on.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_file.h"
#include "platform/file_failure.h"
#include "platform/standard_streams.h"
#include "render/ansi_writer.h"
#include "render/html_writer.h"
#include "render/png_writer.h"
#include "render/screen_grid.h"

namespace {

namespace fs = std::filesystem;

constexpr int kStatusFailed = 1;  // an input or an output failed
constexpr int kStatusUsage = 2;

constexpr const char kUsage[] =
    "usage: zarn_preview [--html [--fragment] | --png [--9px] | --ansi] [--ice] [-o OUT] FILE...\n"
    "\n"
    "Draws bulletins (pipe colour codes, ANSI sequences, code page 437) on an\n"
    "80-column PC screen and shows or writes them:\n"
    "  (none)      in this terminal\n"
    "  --html      a self-contained HTML page (--fragment: a part to paste into a page)\n"
    "  --png       a PNG picture, 8x16 VGA font, 640 pixels wide (--9px: 720, 9-pixel cells)\n"
    "  --ansi      plain ANSI, pipe codes as SGR sequences, code page 437 kept\n"
    "  --ice       the blink bit as a bright background (iCE colours)\n"
    "  -o OUT      the output file, or a directory for one output a FILE\n"
    "              (NAME.html, NAME.png, NAME.ans); without -o, standard output\n"
    "  --help      this text\n"
    "Outputs are replaced whole or not at all.  Exit status: 0 done, 1 a file\n"
    "could not be read or written, 2 a usage error.\n";

enum class Format { kTerminal, kHtml, kPng, kAnsi };

struct Options {
  Format format = Format::kTerminal;
  bool fragment = false;
  bool nine = false;
  BlinkMode blink = BlinkMode::kBlink;
  std::string out;
  std::vector<std::string> files;
};

const char* Extension(Format format) {
  switch (format) {
    case Format::kHtml: return ".html";
    case Format::kPng: return ".png";
    case Format::kAnsi: return ".ans";
    case Format::kTerminal: break;
  }
  return ".txt";
}

int Usage(const std::string& why) {
  std::fprintf(stderr, "zarn_preview: %s\n%s", why.c_str(), kUsage);
  return kStatusUsage;
}

bool ReadInput(const std::string& path, std::string& bytes) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) {
    std::fprintf(stderr, "zarn_preview: cannot read %s: is a directory\n", path.c_str());
    return false;
  }
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    std::fprintf(stderr, "zarn_preview: cannot read %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  char buffer[65536];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, got);
  bool ok = !std::ferror(f);
  if (!ok) std::fprintf(stderr, "zarn_preview: cannot read %s: %s\n", path.c_str(), std::strerror(errno));
  std::fclose(f);
  return ok;
}

// Writes the file through a temporary file beside it that replaces it only
// when every byte is written.
bool WriteOutput(const std::string& path, const std::string& bytes) {
  OutputFile out;
  int code = CreateOutput(path, out);
  if (code == 0) code = WriteOutput(out, bytes.data(), bytes.size());
  if (code == 0) code = CommitOutput(out);
  if (code != 0) {
    AbandonOutput(out);
    std::fprintf(stderr, "zarn_preview: cannot write %s: %s (error %d)\n", path.c_str(),
                 DosErrorText(code), code);
    return false;
  }
  return true;
}

bool WriteStandardOutput(const std::string& bytes) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "zarn_preview: cannot write the standard output: %s\n", std::strerror(errno));
    return false;
  }
  return true;
}

bool Render(const Options& options, const std::string& path, const std::string& bytes,
            std::string& out) {
  ScreenGrid grid = InterpretBulletin(bytes);
  switch (options.format) {
    case Format::kTerminal: out = TerminalText(grid, options.blink); return true;
    case Format::kAnsi: out = AnsiText(grid); return true;
    case Format::kHtml:
      out = options.fragment ? HtmlFragment(grid, options.blink)
                             : HtmlPage(grid, fs::path(path).filename().string(), options.blink);
      return true;
    case Format::kPng: {
      std::string error = "this build has no PNG writer";
#if ZARN_HAVE_PNG_WRITER
      if (PngPicture(grid, options.blink, options.nine ? CellWidth::kNine : CellWidth::kEight, out, error))
        return true;
#endif
      std::fprintf(stderr, "zarn_preview: cannot draw %s: %s\n", path.c_str(), error.c_str());
      return false;
    }
  }
  return false;
}

// Reads the command line; answers a usage message or "".
std::string ParseArgs(int argc, char** argv, Options& options, bool& help) {
  bool format_set = false;
  auto set_format = [&](Format f) {
    if (format_set && options.format != f) return false;
    options.format = f;
    format_set = true;
    return true;
  };
  bool only_files = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (only_files || arg.empty() || arg[0] != '-' || arg == "-") {
      options.files.emplace_back(arg);
    } else if (arg == "--") {
      only_files = true;
    } else if (arg == "--help" || arg == "-h") {
      help = true;
    } else if (arg == "--html" || arg == "--png" || arg == "--ansi") {
      Format f = arg == "--html" ? Format::kHtml : arg == "--png" ? Format::kPng : Format::kAnsi;
      if (!set_format(f)) return "choose one of --html, --png and --ansi";
    } else if (arg == "--fragment") {
      options.fragment = true;
    } else if (arg == "--9px") {
      options.nine = true;
    } else if (arg == "--ice") {
      options.blink = BlinkMode::kIceColours;
    } else if (arg == "-o" || arg == "--output") {
      if (++i >= argc) return "-o needs a file or directory name";
      options.out = argv[i];
    } else {
      return "unknown option " + std::string(arg);
    }
  }
  if (help) return "";
  if (options.files.empty()) return "no bulletin file given";
  if (options.fragment && options.format != Format::kHtml) return "--fragment goes with --html";
  if (options.nine && options.format != Format::kPng) return "--9px goes with --png";
  if (!options.out.empty() && options.format == Format::kTerminal)
    return "-o goes with --html, --png or --ansi";
  return "";
}

// Where each file's output goes: "" for the standard output.
std::string OutputPathFor(const Options& options, const std::string& file) {
  if (options.out.empty()) return "";
  std::error_code ec;
  if (!fs::is_directory(options.out, ec)) return options.out;
  return (fs::path(options.out) / fs::path(file).stem()).string() + Extension(options.format);
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  return fs::equivalent(a, b, ec);
}

}  // namespace

int main(int argc, char** argv) {
  PrepareStandardOutputForAnsi();
  Options options;
  bool help = false;
  if (std::string why = ParseArgs(argc, argv, options, help); !why.empty()) return Usage(why);
  if (help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  std::error_code ec;
  bool to_directory = !options.out.empty() && fs::is_directory(options.out, ec);
  if (options.files.size() > 1 && !options.out.empty() && !to_directory)
    return Usage("several files need -o DIRECTORY (" + options.out + " is none)");
  if (options.files.size() > 1 && options.out.empty() &&
      (options.format == Format::kHtml || options.format == Format::kPng))
    return Usage("several files need -o DIRECTORY");

  int status = 0;
  for (const std::string& file : options.files) {
    std::string bytes, rendered;
    if (!ReadInput(file, bytes) || !Render(options, file, bytes, rendered)) {
      status = kStatusFailed;
      continue;
    }
    std::string target = OutputPathFor(options, file);
    bool over_an_input = false;
    for (const std::string& input : options.files) over_an_input |= !target.empty() && SameFile(target, input);
    if (over_an_input) {
      std::fprintf(stderr, "zarn_preview: %s would replace an input; not written\n", target.c_str());
      status = kStatusFailed;
    } else if (!(target.empty() ? WriteStandardOutput(rendered) : WriteOutput(target, rendered))) {
      status = kStatusFailed;
    }
  }
  return status;
}
