// EXCLUDE.DAT from outside bytes: the texts of the whole content must be
// the texts that the buffer-by-buffer scan gives for any split of it, and
// the real file read by IsExcluded must give the same results as the texts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "bbsdata/exclusion_list.h"
#include "bbsdata/user_file.h"
#include "fuzz_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzDir();
  if (size == 0) return 0;
  // The first byte chooses the buffer size of the split scan (1 to 256).
  std::size_t step = static_cast<std::size_t>(data[0]) + 1;
  std::string_view content(reinterpret_cast<const char*>(data) + 1, size - 1);

  std::vector<std::string> whole = ExclusionTexts(content);
  for (const std::string& t : whole)
    if (t.size() > kUserNameMax) std::abort();

  ExclusionScan scan;
  std::vector<std::string> split;
  for (std::size_t at = 0; at < content.size(); at += step)
    ScanExclusionBytes(scan, content.substr(at, step), split);
  FinishExclusionScan(scan, split);
  if (split != whole) std::abort();

  // The file itself, asked about a user named by the first text.
  WriteFuzzFile(kExcludeFileName, content);
  UserRec user;
  std::memset(user.bytes, 0, sizeof user.bytes);
  std::string name = whole.empty() ? std::string("NOBODY") : whole.front();
  user.bytes[kUserNameOffset] = static_cast<std::uint8_t>(name.size());
  std::memcpy(user.bytes + kUserNameOffset + 1, name.data(), name.size());
  ExclusionList list;
  bool excluded = IsExcluded(list, user);
  if (!whole.empty() && !name.empty() && !excluded) std::abort();
  return 0;
}
