// A middle template from outside bytes, copied by BuildFile with its
// |-codes expanded from a ranking table and bar settings that are outside
// bytes too.  The bulletin read back must equal the same copy done on the
// template held in memory, so the 1024-byte reads of the file cannot split
// a code differently.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "config/config_rec.h"
#include "fuzz_dir.h"
#include "toplists/bulletin_file.h"
#include "toplists/template_codes.h"
#include "toplists/template_source.h"
#include "toplists/top_table.h"

namespace {

constexpr std::size_t kSettingsSize = 7 + 4 + 10 * 4;

std::int32_t Int32At(const std::uint8_t* p) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                                   static_cast<std::uint32_t>(p[2]) << 16 |
                                   static_cast<std::uint32_t>(p[3]) << 24);
}

std::string ReadWhole(const char* name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The middle template's copy as BuildFile does it, on memory.
std::string ExpandInMemory(std::string_view bytes, const TopTable& table, const ConfigRec& config) {
  TemplateSource source = MemoryTemplate(bytes);
  std::string out;
  while (!AtContentEnd(source)) {
    char b = static_cast<char>(PeekTemplateByte(source));
    SkipTemplateByte(source);
    if (b == '|')
      out += ExpandCode(source, table, config);
    else
      out += b;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzDir();
  if (size < kSettingsSize) return 0;
  ConfigRec config{};
  FillDefaults(config, "");
  std::memcpy(&config.BarHiChar, data, 7);
  TopTable table{};
  ResetTable(table);
  table.Total = Int32At(data + 7);
  std::string_view middle(reinterpret_cast<const char*>(data) + kSettingsSize, size - kSettingsSize);
  for (int i = 0; i < 10; ++i) {
    // Counts are never negative in a table; names come from the template.
    std::int32_t count = Int32At(data + 11 + 4 * i);
    table.places[i].count = count < 0 ? -(count + 1) : count;
    table.places[i].name.Assign(middle.substr(0, static_cast<std::size_t>(i) * 3));
  }

  WriteFuzzFile("CALL_HDR.ASC", "header|U1");
  WriteFuzzFile("CALL_MID.ASC", middle);
  WriteFuzzFile("CALL_FTR.ASC", "|G1footer");
  BuildFile("OUT", "CALL", ".ASC", config, table);
  std::string bulletin = ReadWhole("OUT.ASC");
  std::string expected = "header|U1" + ExpandInMemory(middle, table, config) + "|G1footer";
  if (bulletin != expected) std::abort();
  return 0;
}
