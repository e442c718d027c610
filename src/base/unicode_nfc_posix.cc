#include "base/unicode_nfc.h"

#include <cstdint>
#include <cstdlib>

#include <uninorm.h>

bool NormalizeToNfc(std::string_view utf8, std::string& out) {
  // Short texts (a name) fit the buffer on the stack; u8_normalize
  // allocates only for longer ones.
  std::uint8_t room[512];
  std::size_t length = sizeof room;
  std::uint8_t* result =
      u8_normalize(UNINORM_NFC, reinterpret_cast<const std::uint8_t*>(utf8.data()), utf8.size(),
                   room, &length);
  if (result == nullptr) return false;  // invalid UTF-8, or no memory
  out.assign(reinterpret_cast<const char*>(result), length);
  if (result != room) std::free(result);
  return true;
}
