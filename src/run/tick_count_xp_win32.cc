// The 32-bit Windows build runs back to Windows XP, which lacks
// GetTickCount64.  The C++ runtime's thread library (winpthreads) imports
// it all the same, and an import that XP cannot find stops the program
// before it starts.  This file, linked into the program itself (not the
// library, so the linker has it before the system's import library),
// stands in for that import: the system's own call where there is one,
// the performance counter in milliseconds on XP.
#if defined(__i386__)
#include <windows.h>

namespace {

ULONGLONG WINAPI TickCount64() {
  using Call = ULONGLONG(WINAPI*)();
  static const auto system_call = reinterpret_cast<Call>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetTickCount64")));
  if (system_call != nullptr) return system_call();
  LARGE_INTEGER frequency{};
  LARGE_INTEGER counter{};
  if (!QueryPerformanceFrequency(&frequency) || !QueryPerformanceCounter(&counter) ||
      frequency.QuadPart <= 0) {
    return GetTickCount();
  }
  const ULONGLONG f = static_cast<ULONGLONG>(frequency.QuadPart);
  const ULONGLONG c = static_cast<ULONGLONG>(counter.QuadPart);
  return c / f * 1000 + c % f * 1000 / f;
}

}  // namespace

// The import's own name, so every call through it lands here.
extern "C" {
extern void* const kTickCount64Import __asm__("__imp__GetTickCount64@0");
void* const kTickCount64Import = reinterpret_cast<void*>(&TickCount64);
}
#endif
