// Text of outside origin (a path from QUORVA.DAT or ZARN_TOP.CFG, an
// EXCLUDE.DAT line, a file name given to a tool) made safe to write to
// standard error: a terminal must never take part of it as a command.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Appends bytes to buf from n on, never past size - 1, with every control
// shown as "\xNN" (lower-case hex): bytes 0 to 31 and 127, each byte of a
// UTF-8 encoded C1 control (U+0080 to U+009F), and a byte 128 to 159 that
// is no part of a well-formed UTF-8 character.  Other bytes pass as they
// are.  An escape that does not fit whole is left out.  Allocates nothing,
// so a fatal exit may use it; returns the new length.
std::size_t AppendEscaped(char* buf, std::size_t size, std::size_t n, std::string_view bytes);

// The same into a string.
std::string EscapedText(std::string_view bytes);
