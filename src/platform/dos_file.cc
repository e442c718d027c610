#include "platform/dos_file.h"

namespace {
// DOS uses a composed file name up to this many characters.
constexpr std::size_t kDosNameLimit = 79;
}  // namespace

std::string ComposeName(std::string_view dir, std::string_view name) {
  std::string joined;
  joined.reserve(dir.size() + name.size());
  joined.append(dir);
  joined.append(name);
  if (joined.size() > kDosNameLimit) joined.resize(kDosNameLimit);
  return joined;
}
