#include "base/unicode_nfc.h"

#include <windows.h>

namespace {

// NormalizeString is in Normaliz.dll from Windows Vista on; it is looked
// up when first needed, so the program still starts on a Windows without
// it and there reads names as they are typed.
using NormalizeFn = int(WINAPI*)(int, LPCWSTR, int, LPWSTR, int);
constexpr int kNormalizationC = 1;

NormalizeFn Normalizer() {
  static const NormalizeFn fn = [] {
    HMODULE dll = LoadLibraryW(L"Normaliz.dll");
    return dll ? reinterpret_cast<NormalizeFn>(
                     reinterpret_cast<void*>(GetProcAddress(dll, "NormalizeString")))
               : nullptr;
  }();
  return fn;
}

}  // namespace

bool NormalizeToNfc(std::string_view utf8, std::string& out) {
  const NormalizeFn normalize = Normalizer();
  if (normalize == nullptr || utf8.empty()) return false;
  const int n = static_cast<int>(utf8.size());
  const int wide_len = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), n, nullptr, 0);
  if (wide_len <= 0) return false;
  std::wstring wide(static_cast<std::size_t>(wide_len), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), n, wide.data(), wide_len);
  // The composed form is never longer than the text; ask for room once
  // more when the estimate is short.
  std::wstring composed(static_cast<std::size_t>(wide_len) + 8, L'\0');
  int got = normalize(kNormalizationC, wide.data(), wide_len, composed.data(),
                      static_cast<int>(composed.size()));
  if (got <= 0) {
    got = normalize(kNormalizationC, wide.data(), wide_len, nullptr, 0);
    if (got <= 0) return false;
    composed.assign(static_cast<std::size_t>(got), L'\0');
    got = normalize(kNormalizationC, wide.data(), wide_len, composed.data(), got);
    if (got <= 0) return false;
  }
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, composed.data(), got, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return false;
  out.assign(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, composed.data(), got, out.data(), bytes, nullptr, nullptr);
  return true;
}
