# Cross-compiling the 32-bit Windows build on Linux with mingw-w64
# (Debian: g++-mingw-w64-i686-posix), for the 32-bit Windows that still
# runs DOS programs, back to Windows XP.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(ZARN_MINGW_PREFIX i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
