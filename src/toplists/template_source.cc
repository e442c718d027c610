/*
 * Hands out a template's bytes one at a time, from a file or from memory. Peeking refills the
 * buffer once pos has reached its end; skipping only moves pos, so a skip needs a peek before it
 * to have a byte to pass. Both kinds of source end the same way: a refill that brings nothing sets
 * physical_end.
 */
#include "toplists/template_source.h"

#include "files/run_error.h"

namespace {

constexpr std::size_t kTemplateBufferSize = 1024;

void Refill(TemplateSource& source) {
  source.buffer.clear();
  source.pos = 0;
  // A memory template held all its bytes from the start, so its first refill already means the
  // end.
  if (source.in_memory) {
    source.physical_end = true;
    return;
  }
  char chunk[kTemplateBufferSize];
  std::size_t got = 0;
  if (ReadFile(source.file, chunk, sizeof chunk, got))
    RunError(source.file.failure, FileStep::kTemplateRead);
  if (got == 0) {
    source.physical_end = true;
    return;
  }
  source.buffer.assign(chunk, got);
}

}  // namespace

DosError OpenTemplate(std::string_view dos_name, TemplateSource& source) {
  source = TemplateSource{};
  return OpenTextFile(dos_name, source.file);
}

void CloseTemplate(TemplateSource& source) {
  if (source.in_memory || !IsOpen(source.file.handle)) return;
  if (CloseFile(source.file)) RunError(source.file.failure, FileStep::kTemplateClose);
}

TemplateSource MemoryTemplate(std::string_view bytes) {
  TemplateSource source;
  source.in_memory = true;
  source.buffer.assign(bytes);
  return source;
}

int PeekTemplateByte(TemplateSource& source) {
  // After an empty refill the loop goes round once more and returns through physical_end.
  while (source.pos >= source.buffer.size()) {
    if (source.physical_end) return kTemplateEnd;
    Refill(source);
  }
  return static_cast<unsigned char>(source.buffer[source.pos]);
}

void SkipTemplateByte(TemplateSource& source) {
  if (source.pos < source.buffer.size()) ++source.pos;
}

bool AtContentEnd(TemplateSource& source) {
  int next = PeekTemplateByte(source);
  return next == kTemplateEnd || next == kEndOfFileMark;
}
