// Writes the sample BBS installation that the demo runs on:
//
//   ZARN_TOP.CFG             SysPath "QUORVA\", TemplatePath "TEMPLATES\"
//   EXCLUDE.DAT              the sysop, the co-sysop and a test account
//   QUORVA/QUORVA.DAT        the system record, DataPath "QUORVA\DATA\"
//   QUORVA/DATA/USERS.DAT    a few hundred users
//   TEMPLATES/*_HDR/_MID/_FTR.ASC and .ANS for the four lists
//
// Every path is relative, so a copy of the folder runs anywhere:
//   make_sample_bbs examples/sample-bbs
// The output is the same on every run (a fixed pseudo-random sequence).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "base/cp437.h"
#include "bbsdata/system_rec.h"
#include "bbsdata/user_file.h"
#include "config/config_rec.h"
#include "testkit/user_record_builder.h"

namespace {

namespace fs = std::filesystem;

constexpr int kBoxWidth = 79;  // one column spare, so no row wraps on 80
constexpr int kBarLength = 20;

// ---------------------------------------------------------------- output

void WriteBytes(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::cerr << "make_sample_bbs: cannot write " << path << "\n";
    std::exit(1);
  }
}

// UTF-8 source text to code page 437 bytes; a glyph CP437 lacks is a bug
// in this file.
std::string ToCp437(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t cp = 0;
    if (!NextUtf8(utf8, i, cp)) {
      std::cerr << "make_sample_bbs: malformed UTF-8 at byte " << i << "\n";
      std::exit(1);
    }
    std::uint8_t byte;
    if (cp < 0x80) {
      byte = static_cast<std::uint8_t>(cp);
    } else if (!Cp437FromGlyph(cp, byte)) {
      std::cerr << "make_sample_bbs: U+" << std::hex << static_cast<unsigned>(cp)
                << " has no CP437 byte\n";
      std::exit(1);
    }
    out.push_back(static_cast<char>(byte));
  }
  return out;
}

// Columns a template line takes on the caller's screen once its codes are
// expanded: pipe colour codes take none, the list codes their field width.
int ShownWidth(std::string_view line) {
  int width = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '|' && i + 2 < line.size()) {
      char a = line[i + 1];
      if (a >= '0' && a <= '9') { i += 2; continue; }
      int field = a == 'U' ? 30 : a == 'N' ? 6 : a == 'P' ? 3 : a == 'G' ? kBarLength : -1;
      if (field >= 0) { width += field; i += 2; continue; }
    }
    ++width;
  }
  return width;
}

// Lines joined with CR LF after each; every line checked against the box.
std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    std::string bytes = ToCp437(line);
    if (ShownWidth(bytes) > kBoxWidth) {
      std::cerr << "make_sample_bbs: line wider than " << kBoxWidth << ": " << line << "\n";
      std::exit(1);
    }
    text += bytes + "\r\n";
  }
  return text;
}

// ------------------------------------------------------------- templates

std::string Repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Characters of a UTF-8 text (each takes one column here).
int Utf8Length(std::string_view text) {
  int n = 0;
  for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

std::string Centered(std::string_view text, int width) {
  const int shown = Utf8Length(text);
  int left = (width - shown) / 2;
  return std::string(left, ' ') + std::string(text) + std::string(width - shown - left, ' ');
}

std::string PadTo(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

struct ListLook {
  const char* key;       // template key
  const char* title;     // "TOP 10 CALLERS"
  const char* who;       // column heading of the names
  const char* what;      // column heading of the counts (at most 6)
  const char* tagline;   // a line under the table
};

constexpr ListLook kLists[] = {
    {"CALL", "TOP 10 CALLERS", "Caller", "Calls",
     "Every logon counts.  Thanks for keeping the lines busy!"},
    {"POST", "TOP 10 MESSAGE POSTERS", "Poster", "Posts",
     "Local and echomail messages alike.  Keep the conversation going!"},
    {"UL", "TOP 10 UPLOADERS", "Uploader", "Files",
     "Files sent to the board.  Every upload earns download credit."},
    {"DL", "TOP 10 DOWNLOADERS", "Downloader", "Files",
     "Files taken from the board.  Remember to upload now and then!"},
};

constexpr char kBoardName[] = "Zarnwood Station BBS";
constexpr char kBoardLine[] = "Node 1-4 · 28.8k · FidoNet 2:244/1993 · Est. 1993";

// Rank number colours: gold, silver, bronze, then grey.
const char* RankColour(int place) {
  return place == 1 ? "|14" : place == 2 ? "|15" : place == 3 ? "|06" : "|07";
}

std::string AnsHeader(const ListLook& list) {
  std::string title = std::string("░▒▓█ ") + list.title + " █▓▒░";
  const int w = kBoxWidth - 2;
  const std::string rule = Repeat("═", w);
  const std::string thin = Repeat("─", w);
  std::string head = "  " + std::string("## ") + "  " + PadTo(list.who, 30) + "  " +
                     PadTo(list.what, 6) + "  " + "Pct " + "  " + PadTo("Activity", kBarLength);
  return Lines({
      "|09|16╔" + rule + "╗",
      "|09║|14" + Centered(title, w) + "|09║",
      "|09║|11" + Centered(kBoardName, w) + "|09║",
      "|09║|03" + Centered(kBoardLine, w) + "|09║",
      "|09╟" + thin + "╢",
      "|09║|03" + PadTo(head, w) + "|09║",
      "|09╟" + thin + "╢",
  });
}

// The ten rows of a middle template; row makes one from the place and the
// digit its codes take (0 for place 10).
template <typename Row>
std::string TenRows(Row row) {
  std::vector<std::string> rows;
  for (int place = 1; place <= 10; ++place)
    rows.push_back(row(place, place == 10 ? std::string("0") : std::to_string(place)));
  return Lines(rows);
}

// The place right-aligned in width columns, a full stop after it.
std::string Rank(int place, int width) {
  char rank[8];
  std::snprintf(rank, sizeof rank, "%*d.", width, place);
  return rank;
}

std::string AnsMiddle() {
  return TenRows([](int place, const std::string& p) {
    const char* name_colour = place <= 3 ? "|15" : "|07";
    return "|09║  " + std::string(RankColour(place)) + Rank(place, 2) + "  " + name_colour +
           "|U" + p + "  |10|N" + p + "  |13|P" + p + "%  |G" + p + "    |09║";
  });
}

std::string AnsFooter(const ListLook& list) {
  const int w = kBoxWidth - 2;
  return Lines({
      "|09╟" + Repeat("─", w) + "╢",
      "|09║|07" + Centered(list.tagline, w) + "|09║",
      "|09╚" + Repeat("═", w) + "╝",
      "|08  Built nightly by ZARN_TOP.  Sysop, guest and test accounts are not ranked.|07",
  });
}

std::string AscHeader(const ListLook& list) {
  std::string title = std::string(kBoardName) + "  -  " + list.title;
  std::string head = "  ##   " + PadTo(list.who, 30) + "  " + PadTo(list.what, 6) +
                     "  Pct   Activity";
  return Lines({
      Repeat("=", kBoxWidth),
      Centered(title, kBoxWidth),
      Centered(kBoardLine, kBoxWidth),
      Repeat("=", kBoxWidth),
      head,
      "  ---  " + Repeat("-", 30) + "  ------  ----  " + Repeat("-", kBarLength),
  });
}

std::string AscMiddle() {
  return TenRows([](int place, const std::string& p) {
    // A bar ends in its low colour: the row's text colour comes back after it.
    return " " + Rank(place, 3) + "  |U" + p + "  |N" + p + "  |P" + p + "%  |G" + p + "|07";
  });
}

std::string AscFooter(const ListLook& list) {
  return Lines({
      Repeat("-", kBoxWidth),
      "  " + std::string(list.tagline),
      "  Built nightly by ZARN_TOP.  Sysop, guest and test accounts are not ranked.",
  });
}

// ----------------------------------------------------------------- users

// A fixed xorshift sequence, so the sample is the same on every run.
struct Random {
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  std::uint64_t Next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  }
  double Unit() { return static_cast<double>(Next() >> 11) / 9007199254740992.0; }
  int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
};

struct SampleUser {
  std::string name;      // UTF-8 here, stored in CP437
  std::string alt_name;
  std::uint8_t flags = 0;
  std::int32_t calls = 0, posts = 0, uploads = 0;
  std::int16_t downloads = 0;
};

constexpr const char* kFirstNames[] = {
    "Alan", "Barbara", "Carl", "Diane", "Edgar", "Fiona", "Gary", "Helen", "Ivan",
    "Judy", "Kevin", "Laura", "Mike", "Nancy", "Oscar", "Paula", "Quentin", "Rita",
    "Steve", "Tina", "Ulrich", "Vera", "Walter", "Xena", "Yusuf", "Zoe", "Brian",
    "Cheryl", "Dennis", "Erin", "Frank", "Gwen", "Hank", "Irene", "Jeff", "Kim",
    "Larry", "Monica", "Neil", "Olga", "Pete", "Rosa", "Scott", "Tracy", "Vince",
    "Wendy", "Jürgen", "José", "Björn", "Ingrid", "Rob", "Sandra", "Tom", "Lisa",
};
constexpr const char* kLastNames[] = {
    "Anderson", "Baker", "Carter", "Dawson", "Ellis", "Fischer", "Garcia", "Hughes",
    "Ivanov", "Jensen", "Keller", "Lambert", "Morgan", "Nakamura", "O'Brien", "Patel",
    "Quinn", "Reyes", "Schmidt", "Turner", "Underwood", "Vasquez", "Walsh", "Young",
    "Zimmer", "Brooks", "Chen", "Dubois", "Evans", "Foster", "Grant", "Hoffmann",
    "Kowalski", "Lindqvist", "Murphy", "Novak", "Olsen", "Price", "Rossi", "Stone",
    "Müller", "Muñoz", "Ekström", "Thompson", "Webb", "Harper",
};
constexpr const char* kHandles[] = {
    "Night Owl", "Modem Mike", "The Wizard", "Byte Bandit", "Captain Crunch",
    "Phreak", "Zero Cool", "Lone Ranger", "Data Diva", "Baud Rate", "Silicon Sam",
    "Hacker X", "Pixel Pusher", "Doom Guy", "ANSI Artist", "Echo Lady", "Sysadmin Sue",
    "Floppy", "Kernel Panic", "Dial Tone", "Carrier Lost", "Hayes Fan", "Zmodem",
    "Fidonaut", "Door Gamer", "Trade Wars", "LORD Player", "Mad Hatter", "Ghost",
    "Blue Box", "Packet Rat", "Terminal Tom", "QWK Reader", "Sector 7", "Arcade Andy",
};

std::int32_t Clamp16(double v) { return v > 32000 ? 32000 : static_cast<std::int32_t>(v); }

std::vector<SampleUser> MakeUsers() {
  std::vector<SampleUser> users;
  // Accounts the lists must leave out.  The guest and new-user accounts and
  // two deleted users carry the flag bit; the sysop, the co-sysop and the
  // test account are named in EXCLUDE.DAT (by handle, by real name or with
  // other case and spaces).
  users.push_back({"Guest", "GUEST", 4 | 1, 9811, 3, 0, 4410});
  users.push_back({"Marta Zarnecki", "SysOp", 2, 8420, 5310, 911, 1204});
  users.push_back({"New User", "", 4, 0, 0, 0, 0});
  users.push_back({"Daniel Okafor", "Deputy Dan", 2, 5275, 3912, 640, 2311});
  users.push_back({"Test Account", "", 0, 1502, 888, 300, 2999});
  users.push_back({"Kurt Deleted", "Leech King", 4 | 8, 3001, 12, 0, 17322});

  Random random;
  std::vector<std::string> taken;
  for (const SampleUser& u : users) taken.push_back(u.name);
  while (users.size() < 320) {
    // Two statements, so every compiler draws in the same order (the last
    // name first, as the committed sample was made).
    const char* last = kLastNames[random.Below(std::size(kLastNames))];
    const char* first = kFirstNames[random.Below(std::size(kFirstNames))];
    std::string name = std::string(first) + " " + last;
    bool duplicate = false;
    for (const std::string& t : taken) duplicate = duplicate || t == name;
    if (duplicate) continue;
    taken.push_back(name);

    SampleUser u;
    u.name = name;
    if (random.Below(4) == 0) u.alt_name = kHandles[random.Below(std::size(kHandles))];
    if (random.Below(40) == 0) u.flags = 4;  // a deleted account
    if (random.Below(3) == 0) u.flags |= 1;  // bits the lists ignore
    // Most callers drop by now and then; a few regulars and a handful of
    // power users live on the board.
    double tier = random.Unit();
    if (tier < 0.02) {
      u.calls = 3500 + random.Below(5500);
    } else if (tier < 0.08) {
      u.calls = 300 + random.Below(2200);
    } else if (tier < 0.35) {
      u.calls = 20 + random.Below(180);
    } else {
      u.calls = 1 + random.Below(20);
    }
    u.posts = static_cast<std::int32_t>(u.calls * random.Unit() * random.Unit() * 2.4);
    double r = random.Unit();
    u.uploads = static_cast<std::int32_t>(u.calls * r * r * r * 0.5);
    u.downloads = static_cast<std::int16_t>(
        Clamp16(u.calls * (0.3 + random.Unit() * random.Unit() * 3.5)));
    users.push_back(u);
  }
  return users;
}

// The bytes the BBS keeps beyond the ranked fields stay zero here.
std::string SampleUserBytes(const SampleUser& u) {
  return UserRecord({.name = ToCp437(u.name), .calls = u.calls, .posts = u.posts,
                     .uploads = u.uploads, .downloads = u.downloads, .flags = u.flags,
                     .alt_name = ToCp437(u.alt_name)},
                    '\0');
}

// ---------------------------------------------------------------- records

std::string ConfigBytes() {
  ConfigRec config{};
  FillDefaults(config, "TEMPLATES\\");
  config.SysPath.Assign("QUORVA\\");
  config.BarLength = kBarLength;
  return std::string(reinterpret_cast<const char*>(&config), sizeof config);
}

std::string SystemBytes() {
  std::string rec(kSystemRecSize, '\0');
  const std::string data_path = "QUORVA\\DATA\\";
  rec[kDataPathOffset] = static_cast<char>(data_path.size());
  std::memcpy(&rec[kDataPathOffset + 1], data_path.data(), data_path.size());
  return rec;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_sample_bbs <folder>\n";
    return 2;
  }
  const fs::path root = argv[1];

  WriteBytes(root / "ZARN_TOP.CFG", ConfigBytes());
  WriteBytes(root / "QUORVA" / "QUORVA.DAT", SystemBytes());
  std::string users;
  for (const SampleUser& u : MakeUsers()) users += SampleUserBytes(u);
  WriteBytes(root / "QUORVA" / "DATA" / "USERS.DAT", users);
  WriteBytes(root / "EXCLUDE.DAT", "sysop\r\n  deputy dan  \r\nTEST ACCOUNT\r\n");

  for (const ListLook& list : kLists) {
    const std::string key = list.key;
    const fs::path dir = root / "TEMPLATES";
    WriteBytes(dir / (key + "_HDR.ASC"), AscHeader(list));
    WriteBytes(dir / (key + "_MID.ASC"), AscMiddle());
    WriteBytes(dir / (key + "_FTR.ASC"), AscFooter(list));
    WriteBytes(dir / (key + "_HDR.ANS"), AnsHeader(list));
    WriteBytes(dir / (key + "_MID.ANS"), AnsMiddle());
    WriteBytes(dir / (key + "_FTR.ANS"), AnsFooter(list));
  }
  return 0;
}
