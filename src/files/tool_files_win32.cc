// The tools' files on Windows: identities are the volume serial number and
// the file index; names are case-blind.
#include "base/text.h"
#include "files/tool_files.h"
#include "files/win32_handle.h"

FileIdentity HostFileIdentity(HostHandle handle) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!IsOpen(handle) || !GetFileInformationByHandle(HandleOf(handle), &info)) return FileIdentity();
  // The cast comes before the shift because a 32-bit value cannot be shifted by 32: high 1 and low
  // 2 give 0x100000002.
  return FileIdentity{true, info.dwVolumeSerialNumber,
                      static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow};
}

FileIdentity OutputTargetIdentity(const OutputFile& out) {
  if (out.temp_path.empty()) return HostFileIdentity(out.handle);
  // Only attributes are asked for and all sharing is allowed, so other users of the file are not
  // shut out. OPEN_EXISTING creates nothing, so a missing target comes back as unknown.
  HANDLE h = CreateFileA(out.target_path.c_str(), FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return FileIdentity();
  FileIdentity identity = HostFileIdentity(HostHandleOf(h));
  CloseHandle(h);
  return identity;
}

bool SameHostName(std::string_view a, std::string_view b) { return SameIgnoringCase(a, b); }
