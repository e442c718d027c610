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

#include "base/escaped_text.h"
#include "files/dos_file.h"
#include "files/file_failure.h"
#include "process/standard_streams.h"
#include "files/tool_files.h"
#include "render/ansi_writer.h"
#include "render/html_writer.h"
#include "render/png_writer.h"
#include "render/screen_grid.h"

namespace {

namespace fs = std::filesystem;

constexpr int kStatusFailed = 1;  // an input or an output failed
constexpr int kStatusUsage = 2;

// More than any bulletin holds (a Top 10 bulletin is a few kilobytes): a
// larger input, a device such as /dev/zero say, is refused once this much
// has been read, instead of filling the memory.
constexpr std::size_t kInputLimit = 1 << 20;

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
    "  -o OUT      where the outputs go; without -o, the standard output.  OUT\n"
    "              is a folder when it ends in /, is a folder, or several FILEs\n"
    "              are given: each FILE then gives NAME.html, NAME.png or NAME.ans\n"
    "              in it, NAME the FILE's own name as given, without its\n"
    "              extension (never a name found case-blind, never outside OUT).\n"
    "              Otherwise OUT is the output file.\n"
    "  --help      this text\n"
    "FILEs are read as zarn_top reads its files: a symbolic link only of this\n"
    "user or root, no FIFO, socket, folder or block device, at most 1 MB.\n"
    "Outputs are replaced whole or not at all, and never one that is a FILE.\n"
    "Exit status: 0 done; 1 a file could not be read or written, or OUT's\n"
    "folder is missing; 2 a usage error, or two FILEs that would give one\n"
    "output (nothing is written then).\n";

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
  std::fprintf(stderr, "zarn_preview: %s\n%s", EscapedText(why).c_str(), kUsage);
  return kStatusUsage;
}

// A failed file call in words, as zarn_top's reason line gives it:
// "cannot open web/X.ANS (/srv/web/X.ANS): access denied (error 5)".
void TellFileFailure(const FileFailure& failure) {
  char reason[1400];
  if (FormatFileFailure(failure, true, reason, sizeof reason) == 0)
    std::snprintf(reason, sizeof reason, "%s (error %d)", DosErrorText(failure.code),
                  static_cast<int>(failure.code));
  std::fprintf(stderr, "zarn_preview: %s\n", reason);
}

// An input read whole; its identity is kept so that no output replaces it.
struct Input {
  std::string file;    // as given
  std::string target;  // its output, "" for the standard output
  HostInput read;
  bool ok = false;
};

bool ReadInput(Input& input) {
  if (ReadHostInput(input.file, kInputLimit, input.read)) {
    TellFileFailure(input.read.failure);
    return false;
  }
  if (input.read.too_large) {
    std::fprintf(stderr, "zarn_preview: cannot read %s: longer than %s bytes, which no bulletin is\n",
                 EscapedText(input.file).c_str(), std::to_string(kInputLimit).c_str());
    return false;
  }
  return true;
}

// Writes the file through a temporary file beside it that replaces it only
// when every byte is written; a file that is one of the inputs (whatever
// name, link or case leads to it) is never replaced.
bool WriteOutput(const std::string& path, const std::string& bytes, const std::vector<Input>& inputs) {
  OutputFile out;
  DosError code = CreateHostOutput(path, out);
  if (code == kDosOk) {
    const FileIdentity target = OutputTargetIdentity(out);
    for (const Input& input : inputs) {
      if (!SameFile(target, input.read.identity)) continue;
      AbandonOutput(out);
      std::fprintf(stderr, "zarn_preview: %s is the input %s; not replaced\n",
                   EscapedText(path).c_str(), EscapedText(input.file).c_str());
      return false;
    }
    code = WriteOutput(out, bytes.data(), bytes.size());
  }
  if (code == kDosOk) code = CommitOutput(out);
  if (code != kDosOk) {
    AbandonOutput(out);
    TellFileFailure(out.failure);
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
      std::string error;
      if (PngPicture(grid, options.blink, options.nine ? CellWidth::kNine : CellWidth::kEight, 1, out, error))
        return true;
      std::fprintf(stderr, "zarn_preview: cannot draw %s: %s\n", EscapedText(path).c_str(),
                   EscapedText(error).c_str());
      return false;
    }
  }
  return false;
}

// Reads the command line; returns a usage message or "".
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

// The output's name in the -o folder: the input's own name as given, its
// extension replaced ("TOPCALL.ANS" gives "TOPCALL.html").  The name is
// the host's: never looked up case-blind, and on a POSIX host a "\" in it
// is a character, so the output stays in the folder.
std::string OutputName(const Options& options, const std::string& file) {
  return fs::path(file).filename().stem().string() + Extension(options.format);
}

// -o names a folder when it ends in a separator, is a folder, or more than
// one file is given; otherwise the output file itself.
bool OutputIsFolder(const Options& options) {
  std::error_code ec;
  return fs::path(options.out).filename().empty() || fs::is_directory(options.out, ec) ||
         options.files.size() > 1;
}

// The folder the outputs go into must be there: returns "" or why not.
std::string MissingFolder(const Options& options, bool to_folder) {
  fs::path folder = to_folder ? fs::path(options.out) : fs::path(options.out).parent_path();
  if (folder.empty()) return "";  // the current folder
  std::error_code ec;
  if (fs::is_directory(folder, ec)) return "";
  const std::string name = EscapedText(folder.string());
  // "out/" names a file "out" that is there but no folder.
  const fs::path entry = folder.filename().empty() ? folder.parent_path() : folder;
  return fs::exists(fs::symlink_status(entry, ec)) ? name + " is no folder" : "no folder " + name;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (fs::path(folder).filename().empty()) return folder + name;
  return folder + HostSeparator() + name;
}

}  // namespace

int main(int argc, char** argv) {
  NameRunningProgram("zarn_preview");
  PrepareStandardOutputForAnsi();
  Options options;
  bool help = false;
  if (std::string why = ParseArgs(argc, argv, options, help); !why.empty()) return Usage(why);
  if (help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (options.files.size() > 1 && options.out.empty() &&
      (options.format == Format::kHtml || options.format == Format::kPng))
    return Usage("several files need -o FOLDER");

  std::vector<Input> inputs(options.files.size());
  const bool to_folder = !options.out.empty() && OutputIsFolder(options);
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    inputs[i].file = options.files[i];
    if (!options.out.empty())
      inputs[i].target = to_folder ? JoinPath(options.out, OutputName(options, inputs[i].file)) : options.out;
  }
  // Nothing is read or written when one output would take the place of
  // another.
  for (std::size_t i = 0; to_folder && i < inputs.size(); ++i) {
    for (std::size_t j = i + 1; j < inputs.size(); ++j) {
      if (!SameHostName(OutputName(options, inputs[i].file), OutputName(options, inputs[j].file)))
        continue;
      std::fprintf(stderr, "zarn_preview: %s and %s would both be written as %s; nothing written\n",
                   EscapedText(inputs[i].file).c_str(), EscapedText(inputs[j].file).c_str(),
                   EscapedText(inputs[j].target).c_str());
      return kStatusUsage;
    }
  }
  if (!options.out.empty()) {
    if (std::string why = MissingFolder(options, to_folder); !why.empty()) {
      std::fprintf(stderr, "zarn_preview: cannot write %s: %s\n", EscapedText(options.out).c_str(),
                   why.c_str());
      return kStatusFailed;
    }
  }

  // Every input is read before any output is written, so that no output
  // can replace an input that is still to be read.
  int status = 0;
  for (Input& input : inputs) {
    input.ok = ReadInput(input);
    if (!input.ok) status = kStatusFailed;
  }
  for (Input& input : inputs) {
    if (!input.ok) continue;
    std::string rendered;
    if (!Render(options, input.file, input.read.bytes, rendered)) {
      status = kStatusFailed;
      continue;
    }
    input.read.bytes = std::string();  // what was drawn is no longer needed
    bool written = input.target.empty() ? WriteStandardOutput(rendered)
                                        : WriteOutput(input.target, rendered, inputs);
    if (!written) status = kStatusFailed;
  }
  return status;
}
