// The file steps below the DOS file services (dos_file_posix.cc,
// dos_file_output_posix.cc and their Windows twins; the commit of an
// output is the same on every host, PutOutputInPlace in
// dos_file_output_host.h).  The calls of dos_file.h wrap them: they keep
// each file's DOS name and offset and note a failed call in the file's
// failure, for the fatal exit's message.
#pragma once

#include "files/dos_file.h"

// How a name is taken: a DOS name (mapped to the host path, found
// case-blind) or a host path as given, for the files that a tool is handed
// on its command line (tool_files.h).
enum class NameForm : std::uint8_t { kDos, kHost };

// Record and text files alike: an existing file, opened for reading only.
DosError HostOpenExisting(std::string_view name, NameForm form, DosFile& file);
DosError HostReadFile(DosFile& file, void* buffer, std::size_t count, std::size_t& got);
DosError HostReadFileAt(DosFile& file, std::uint64_t offset, void* buffer, std::size_t count,
                        std::size_t& got);
DosError HostCloseFile(DosFile& file);
DosError HostDeleteFile(std::string_view dos_name);
DosError HostCreateOutput(std::string_view name, NameForm form, OutputFile& out);
DosError HostWriteOutput(OutputFile& out, const void* data, std::size_t count);
