// Code page 437 as the PC screen shows it, in Unicode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The glyph of a screen byte: the control bytes 1 to 31 and 127 show their
// PC symbols (1 is a smiling face, 127 a house); 0 shows blank.
char32_t Cp437Glyph(std::uint8_t byte);

// The same glyph encoded in UTF-8 (1 to 3 bytes).
std::string_view Cp437Utf8(std::uint8_t byte);

// The next UTF-8 character of bytes from i on, i moved past it; false when
// the bytes there are no well-formed character (overlong forms and
// surrogates included).
bool NextUtf8(std::string_view bytes, std::size_t& i, char32_t& code_point);

// The screen byte whose glyph is the code point; false when none is.
// Printable ASCII maps to itself and never to a control byte.
bool Cp437FromGlyph(char32_t code_point, std::uint8_t& byte);
