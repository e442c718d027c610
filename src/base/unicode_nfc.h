// Unicode normalisation of a UTF-8 text to NFC (composed form), so a name
// typed with a combining mark (o + U+0308, as macOS and some web forms
// store it) reads as the one character the BBS stores.  One per host:
// libunistring on POSIX, the system's NormalizeString on Windows.
#pragma once

#include <string>
#include <string_view>

// The NFC form of utf8 into out; false (out unspecified) when utf8 is no
// valid UTF-8 or the host cannot normalise.
bool NormalizeToNfc(std::string_view utf8, std::string& out);
