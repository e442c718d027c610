// A template being read: its bytes come through a 1024-byte buffer, and its
// content ends at the first byte 26 or at the physical end of the file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/dos_text.h"
#include "files/dos_file.h"

struct TemplateSource {
  DosFile file;
  bool in_memory = false;  // every byte is already in buffer, no file
  std::string buffer;  // bytes read and not yet consumed start at pos
  std::size_t pos = 0;
  bool physical_end = false;
};

inline constexpr int kTemplateEnd = -1;

// Opens a template for reading only; kDosOk or the open's DOS error number
// (its failure in source.file).
DosError OpenTemplate(std::string_view dos_name, TemplateSource& source);
// A failed close is fatal.
void CloseTemplate(TemplateSource& source);

// A template held in memory (for tests and tools).
TemplateSource MemoryTemplate(std::string_view bytes);

// The next byte (0..255) without consuming it, or kTemplateEnd at the
// physical end.  A read error is fatal.
int PeekTemplateByte(TemplateSource& source);
// Consumes the byte that PeekTemplateByte showed.
void SkipTemplateByte(TemplateSource& source);
// True at the physical end or when the next byte is the end-of-file mark.
bool AtContentEnd(TemplateSource& source);
