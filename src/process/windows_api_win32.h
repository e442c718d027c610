// <windows.h> as every Windows file of the program includes it: the lean
// set of declarations, no min and max macros, and DeleteFile left to the
// DOS file services, whose call has that name.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#undef DeleteFile
