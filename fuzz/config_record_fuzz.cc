// ZARN_TOP.CFG from outside bytes: the first 313 bytes are the file that
// LoadConfig reads, the rest are keys for the configuration screen, which
// draws every field of the loaded record (damaged length bytes, any bar
// bytes) on the memory console and then saves it with "Q".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "config/config_rec.h"
#include "config/config_screen.h"
#include "console/console.h"
#include "fuzz_dir.h"
#include "support/memory_console.h"
#include "toplists/template_codes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzDir();
  // A shorter file ends the run with 100 through the run-time error exit,
  // which is no reader fault; pad to one record instead.
  std::string file(reinterpret_cast<const char*>(data), size < sizeof(ConfigRec) ? size : sizeof(ConfigRec));
  file.resize(sizeof(ConfigRec), '\0');
  WriteFuzzFile(kConfigFileName, file);

  ConfigRec config{};
  if (!LoadConfig(config)) std::abort();
  if (std::memcmp(&config, file.data(), sizeof config) != 0) std::abort();

  // The bar as the lists would draw it, for every percentage.
  for (unsigned pct : {0u, 1u, 50u, 99u, 100u}) {
    std::string bar = BarText(pct, config);
    if (bar.size() < 3 || bar.compare(bar.size() - 3, 3, "|16") != 0) std::abort();
  }

  std::string keys;
  if (size > sizeof(ConfigRec))
    keys.assign(reinterpret_cast<const char*>(data) + sizeof(ConfigRec), size - sizeof(ConfigRec));
  // Keep runs short: a long key stream only repeats the editors.
  if (keys.size() > 512) keys.resize(512);
  keys += "Q";
  StartMemoryConsole(keys);
  ConsoleAttr = 7;
  try {
    ConfigScreen(config);
  } catch (const KeysExhausted&) {
    // The keys left an editor open: a normal end for this input.
  }
  return 0;
}
