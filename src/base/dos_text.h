// Conventions of DOS text files that more than one reader keeps.
#pragma once

// Byte 26 (Ctrl-Z) marks the end of a DOS text file: what follows it (a
// SAUCE record, padding to a block) is no part of the text.
inline constexpr unsigned char kEndOfFileMark = 26;
