/*
 * Turns a set of options into a complete installation on disk. MakeUser draws a user's fields from
 * a private number stream, UserRecordBytes lays them over a filler pattern, and WriteUsersFile
 * gathers the records into blocks. ExcludeBytes calls MakeUser again for the users it names, so
 * its lines match USERS.DAT only when both get the same options. WriteInstallation ties the pieces
 * together and has to keep the folders it writes to in step with the paths it stores in the
 * records.
 */
#include "testkit/generated_installation.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "bbsdata/system_rec.h"
#include "bbsdata/user_file.h"
#include "config/config_rec.h"
#include "testkit/user_record_builder.h"

namespace testkit {

namespace fs = std::filesystem;

namespace {

// splitmix64: a good 64-bit mix, so user i's bytes need no state.
std::uint64_t Mix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// A number stream whose last result is its whole state. Surname takes it by reference because a
// copy would replay the same numbers, and both halves of a double surname would come out alike.
// Below needs n above 0, as it takes a remainder.
struct Draws {
  std::uint64_t state;
  std::uint64_t Next() { return state = Mix(state); }
  std::uint32_t Below(std::uint32_t n) { return static_cast<std::uint32_t>(Next() % n); }
  // The shift leaves 53 bits and the divisor is 2 to the 53rd, so the result is exact in a double
  // and stays below 1.
  double Unit() { return static_cast<double>(Next() >> 11) / 9007199254740992.0; }
};

Draws UserDraws(std::uint64_t seed, std::int64_t index, std::uint64_t salt = 0) {
  return Draws{Mix(seed * 0x100000001B3ull ^ static_cast<std::uint64_t>(index) ^ (salt << 56))};
}

// The hex escapes are code page 437 bytes. An escape swallows all hex digits that follow it, so a
// name with a letter from a to f right after one needs its literal split in two.
constexpr const char* kFirstNames[] = {
    "Alan", "Barbara", "Carl", "Diane", "Edgar", "Fiona", "Gary", "Helen", "Ivan",
    "Judy", "Kevin", "Laura", "Mike", "Nancy", "Oscar", "Paula", "Quentin", "Rita",
    "Steve", "Tina", "Ulrich", "Vera", "Walter", "Xena", "Yusuf", "Zoe", "Brian",
    "Cheryl", "Dennis", "Erin", "Frank", "Gwen", "Hank", "Irene", "Jeff", "Kim",
    "Larry", "Monica", "Neil", "Olga", "Pete", "Rosa", "Scott", "Tracy", "Vince",
    "Wendy", "J\x81rgen", "Jos\x82", "Bj\x94rn", "Ingrid", "Rob", "Sandra", "Tom", "Lisa",
};
constexpr const char* kSyllables[] = {
    "an", "ber", "cas", "dor", "el", "fen", "gar", "hol", "is", "jan", "ker", "lin",
    "mar", "nor", "os", "pel", "quin", "ros", "sten", "tor", "ul", "ven", "wal", "zi",
};
constexpr const char* kHandles[] = {
    "Night Owl", "Modem Mike", "The Wizard", "Byte Bandit", "Captain Crunch",
    "Phreak", "Zero Cool", "Lone Ranger", "Data Diva", "Baud Rate", "Silicon Sam",
    "Pixel Pusher", "Doom Guy", "ANSI Artist", "Echo Lady", "Kernel Panic",
    "Dial Tone", "Carrier Lost", "Zmodem", "Door Gamer", "Mad Hatter", "Ghost",
};

// A surname of three or four syllables, capitalised: about 345,000 of
// them, so names seldom repeat even among a million users.
std::string Surname(Draws& d) {
  std::string s;
  int n = 3 + static_cast<int>(d.Below(2));
  for (int i = 0; i < n; ++i) s += kSyllables[d.Below(std::size(kSyllables))];
  s[0] = static_cast<char>(s[0] - 'a' + 'A');
  return s;
}

}  // namespace

// The order of the draws is part of the result: a draw added, removed or moved changes what
// follows it for the same seed. Name, handle and flags are drawn before the counts, so tie_heavy
// leaves them as they are.
GeneratedUser MakeUser(const InstallationOptions& o, std::int64_t index) {
  Draws d = UserDraws(o.seed, index);
  GeneratedUser u;
  u.name = kFirstNames[d.Below(std::size(kFirstNames))];
  u.name += ' ';
  if (d.Below(4) == 0) {  // a middle initial
    u.name += static_cast<char>('A' + d.Below(26));
    u.name += ". ";
  }
  u.name += Surname(d);
  if (d.Below(12) == 0) {  // a double surname, often cut at 30
    u.name += '-';
    u.name += Surname(d);
  }
  if (d.Below(30) == 0) {  // typed in lower case at logon
    for (char& c : u.name)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  // This comes before name_length_byte is set, so an undamaged record has a length of at most 30
  // that agrees with its text.
  if (u.name.size() > 30) u.name.resize(30);
  if (d.Below(4) == 0) {
    u.alt_name = kHandles[d.Below(std::size(kHandles))];
    u.alt_name += ' ';
    u.alt_name += std::to_string(d.Below(100000));
  }
  if (d.Below(40) == 0) u.flags = kUserFlagUnlisted;  // a deleted account
  if (d.Below(3) == 0) u.flags |= 1;                  // bits the lists ignore
  if (d.Below(10) == 0) u.flags |= 8;

  if (o.tie_heavy) {
    u.calls = static_cast<std::int32_t>(d.Below(4));
    u.posts = static_cast<std::int32_t>(d.Below(4));
    u.uploads = static_cast<std::int32_t>(d.Below(4));
    // Gives -1 to 3, so a negative count takes part in the ties too.
    u.downloads = static_cast<std::int16_t>(static_cast<int>(d.Below(5)) - 1);
  } else {
    // Most callers drop by now and then, a few regulars and a handful of
    // power users live on the board; some never called at all.
    double tier = d.Unit();
    // The limits are cumulative and tested from the lowest up: about 2 % get 3500 to 8999 calls, 6
    // % 300 to 2499, 27 % 20 to 199, 60 % 1 to 20, and the last 5 % none.
    u.calls = tier < 0.02   ? 3500 + static_cast<std::int32_t>(d.Below(5500))
              : tier < 0.08 ? 300 + static_cast<std::int32_t>(d.Below(2200))
              : tier < 0.35 ? 20 + static_cast<std::int32_t>(d.Below(180))
              : tier < 0.95 ? 1 + static_cast<std::int32_t>(d.Below(20))
                            : 0;
    // The product of two draws averages a quarter, so posts come to about 0.6 a call and stay
    // below 2.4; no calls means no posts.
    u.posts = static_cast<std::int32_t>(u.calls * d.Unit() * d.Unit() * 2.4);
    double r = d.Unit();
    u.uploads = static_cast<std::int32_t>(u.calls * r * r * r * 0.5);
    double dl = u.calls * (0.3 + d.Unit() * d.Unit() * 3.5);
    // 8999 calls at nearly 3.8 downloads each would be about 34,190, more than 16 bits hold, and
    // converting such a double is undefined; hence the limit before the cast.
    u.downloads = static_cast<std::int16_t>(dl > 32000 ? 32000 : dl);
    // A heavy leecher's counter that ran past 32767 reads as negative.
    if (d.Below(100) == 0) u.downloads = static_cast<std::int16_t>(-1 - static_cast<int>(d.Below(32768)));
  }
  u.name_length_byte = static_cast<std::uint8_t>(u.name.size());
  // Drawn last, and only when asked for, so switching damage on changes nothing in the other
  // users. The length byte becomes 31 to 255 while name keeps its real text, and two of these call
  // counts together already pass the 32-bit limit.
  if (o.damaged_every > 0 && d.Below(static_cast<std::uint32_t>(o.damaged_every)) == 0) {
    u.name_length_byte = static_cast<std::uint8_t>(31 + d.Below(225));
    u.calls = 2147483647 - static_cast<std::int32_t>(d.Below(1000));
    u.posts = -2147483647 + static_cast<std::int32_t>(d.Below(1000));
  }
  return u;
}

void UserRecordBytes(const GeneratedUser& u, std::int64_t index, std::uint8_t* rec) {
  // The filler must go in first, since PutUserFields writes only the fields and leaves this
  // pattern behind a short name. Record 3 starts 3, 10, 17.
  for (std::size_t i = 0; i < kUserRecSize; ++i)
    rec[i] = static_cast<std::uint8_t>((index + static_cast<std::int64_t>(i) * 7) & 0xFF);
  PutUserFields({.name = u.name, .calls = u.calls, .posts = u.posts, .uploads = u.uploads,
                 .downloads = u.downloads, .flags = u.flags, .alt_name = u.alt_name,
                 .name_length_byte = u.name_length_byte},
                rec);
}

std::string ExcludeBytes(const InstallationOptions& o) {
  std::string out;
  for (int j = 0; j < o.exclude_names; ++j) {
    Draws d = UserDraws(o.seed, j, 1);
    std::string line;
    // The test for users also keeps the remainder below from dividing by zero; with no users, all
    // lines name nobody.
    if (o.users > 0 && d.Below(10) != 0) {
      GeneratedUser u = MakeUser(o, static_cast<std::int64_t>(d.Next() % static_cast<std::uint64_t>(o.users)));
      line = !u.alt_name.empty() && d.Below(3) == 0 ? u.alt_name : u.name;
      // Four equally likely forms: upper case, lower case, blanks around, or unchanged. Only ASCII
      // letters change case, so the code page 437 bytes stay as they are.
      switch (d.Below(4)) {
        case 0:
          for (char& c : line)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
          break;
        case 1:
          for (char& c : line)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
          break;
        case 2: line = "  " + line + "   "; break;
        default: break;
      }
    } else {
      line = "Nobody " + std::to_string(j);
    }
    out += line;
    out += "\r\n";
  }
  if (o.blank_exclude_line) out += "\r\n";
  return out;
}

void WriteFileBytes(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // One check covers both steps: a failed open leaves the stream in a failed state, and the write
  // then does nothing.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void WriteUsersFile(const fs::path& path, const InstallationOptions& o) {
  fs::create_directories(path.parent_path());
  std::FILE* f = std::fopen(path.string().c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write " + path.string());
  std::vector<std::uint8_t> chunk(kUserRecSize * 4096);
  std::size_t used = 0;
  for (std::int64_t i = 0; i < o.users; ++i) {
    UserRecordBytes(MakeUser(o, i), i, chunk.data() + used);
    used += kUserRecSize;
    // The block is a whole number of records, so used meets its size exactly. 5000 users go out as
    // 4096 and then 904; with none, the file is created empty.
    if (used == chunk.size() || i + 1 == o.users) {
      if (std::fwrite(chunk.data(), 1, used, f) != used) throw std::runtime_error("short write");
      used = 0;
    }
  }
  // Buffered bytes may reach the disk only here, so a full disk can first show up as a failed
  // close.
  if (std::fclose(f) != 0) throw std::runtime_error("cannot close " + path.string());
}

void WriteTemplates(const fs::path& dir) {
  for (const char* key : {"CALL", "POST", "UL", "DL"}) {
    for (const char* ext : {".ASC", ".ANS"}) {
      // Comparing through string_view compares the text; two plain pointers would compare
      // addresses.
      const bool ans = std::string_view(ext) == ".ANS";
      std::string mid;
      for (int p = 1; p <= 10; ++p) {
        // Place 10 is written as digit 0 to keep the codes one digit long: its .ASC line reads
        // "10. |U0 |N0 |P0% |G0".
        std::string c = p == 10 ? "0" : std::to_string(p);
        mid += (ans ? "|15" : "") + std::to_string(p) + ". |U" + c + " |N" + c + " |P" + c +
               "% |G" + c + "\r\n";
      }
      WriteFileBytes(dir / (std::string(key) + "_HDR" + ext), std::string("Top 10 ") + key + "\r\n");
      WriteFileBytes(dir / (std::string(key) + "_MID" + ext), mid);
      WriteFileBytes(dir / (std::string(key) + "_FTR" + ext), "-- built by ZARN_TOP\r\n");
    }
  }
}

void WriteInstallation(const fs::path& root, const InstallationOptions& o) {
  ConfigRec config{};
  FillDefaults(config, "TEMPLATES\\");
  // Assigned after FillDefaults so that no default can replace it; it must name the folder
  // QUORVA.DAT is written to below.
  config.SysPath.Assign("QUORVA\\");
  WriteFileBytes(root / "ZARN_TOP.CFG",
                 std::string_view(reinterpret_cast<const char*>(&config), sizeof config));
  std::string system(kSystemRecSize, '\0');
  const std::string data_path = "QUORVA\\DATA\\";
  // The path is stored as a length byte, here 12, followed by its text without a closing zero.
  system[kDataPathOffset] = static_cast<char>(data_path.size());
  std::memcpy(&system[kDataPathOffset + 1], data_path.data(), data_path.size());
  WriteFileBytes(root / "QUORVA" / "QUORVA.DAT", system);
  WriteUsersFile(root / "QUORVA" / "DATA" / "USERS.DAT", o);
  WriteFileBytes(root / "EXCLUDE.DAT", ExcludeBytes(o));
  WriteTemplates(root / "TEMPLATES");
}

}  // namespace testkit
