// Generated Quorva installations of any size, for the benchmarks
// (tools/make_bench_bbs, bench/) and the scan equivalence test.
//
//   ZARN_TOP.CFG             SysPath "QUORVA\", TemplatePath "TEMPLATES\"
//   QUORVA/QUORVA.DAT        DataPath "QUORVA\DATA\"
//   QUORVA/DATA/USERS.DAT    N users, streamed, never held in memory
//   EXCLUDE.DAT              names of generated users, in other case and
//                            with blanks around them, and names of nobody
//   TEMPLATES/*              the three templates of all four lists
//
// Every user is a pure function of (seed, index), so EXCLUDE.DAT can name
// users without the file being kept, and a test can ask for any user.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace testkit {

struct InstallationOptions {
  std::int64_t users = 1000;
  int exclude_names = 0;
  std::uint64_t seed = 1;
  // Every count in 0..3, so nearly every user ties with many others.
  bool tie_heavy = false;
  // Records a damaged BBS may leave: a name length byte above 30, counts
  // near the 32-bit limit (Total wraps).  One in this many users; 0: none.
  int damaged_every = 0;
  // EXCLUDE.DAT ends in two line ends, so its empty last line excludes
  // every user whose UserName or UserAltName is empty.
  bool blank_exclude_line = false;
};

// A generated user: the fields the lists read.
struct GeneratedUser {
  std::string name;      // code page 437 bytes
  std::string alt_name;
  std::uint8_t flags = 0;
  std::int32_t calls = 0, posts = 0, uploads = 0;
  std::int16_t downloads = 0;
  std::uint8_t name_length_byte = 0;  // name.size(), or a damaged value
};

// User index of the installation o describes.
GeneratedUser MakeUser(const InstallationOptions& o, std::int64_t index);

// The 390 bytes of user index's record, at rec; the bytes the lists do not
// read hold a pattern, as the BBS's own fields would.
void UserRecordBytes(const GeneratedUser& u, std::int64_t index, std::uint8_t* rec);

// EXCLUDE.DAT: mostly names of generated users (real name or handle, in
// another case, some with blanks around them), some names of nobody.
std::string ExcludeBytes(const InstallationOptions& o);

// Writes a file, its folders made first; throws std::runtime_error when
// it cannot.
void WriteFileBytes(const std::filesystem::path& path, std::string_view bytes);

// USERS.DAT, streamed a block of records at a time.
void WriteUsersFile(const std::filesystem::path& path, const InstallationOptions& o);

// Templates with every code of the ten places; the .ANS ones in colour.
void WriteTemplates(const std::filesystem::path& dir);

// The whole installation under root, as listed above.
void WriteInstallation(const std::filesystem::path& root, const InstallationOptions& o);

}  // namespace testkit
