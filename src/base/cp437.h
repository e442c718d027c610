// Code page 437 as the PC screen shows it, in Unicode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The glyph of a screen byte: the control bytes 1 to 31 and 127 show their
// PC symbols (1 is a smiling face, 127 a house); 0 shows blank.
char32_t Cp437Glyph(std::uint8_t byte);

// The same glyph encoded in UTF-8 (1 to 3 bytes).
std::string_view Cp437Utf8(std::uint8_t byte);

enum class Utf8Status : std::uint8_t { kComplete, kIncomplete, kInvalid };

// The UTF-8 character at the start of bytes.  kComplete: code_point is set
// and length is its size in bytes.  kIncomplete: the bytes begin a
// well-formed character but end before it does (so does an empty view).
// kInvalid: no well-formed character starts here (a stray continuation
// byte, an overlong form, a surrogate, past U+10FFFF); length is the
// number of bytes that belong to no character, at least 1.
Utf8Status DecodeUtf8(std::string_view bytes, char32_t& code_point, std::size_t& length);

// The next UTF-8 character of bytes from i on, i moved past it; false when
// the bytes there are no complete, well-formed character.
bool NextUtf8(std::string_view bytes, std::size_t& i, char32_t& code_point);

// Appends the code point (at most U+10FFFF) encoded in UTF-8.
void AppendUtf8(std::string& out, char32_t code_point);

// The screen byte whose glyph is the code point; false when none is.
// Printable ASCII maps to itself and never to a control byte.
bool Cp437FromGlyph(char32_t code_point, std::uint8_t& byte);
