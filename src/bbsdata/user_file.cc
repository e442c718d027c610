#include "bbsdata/user_file.h"

#include <cstring>

#include "files/dos_error.h"
#include "files/file_failure.h"
#include "files/run_error.h"

void OpenUserFile(std::string_view data_path, UserFile& users) {
  if (OpenRecordFile(ComposeName(data_path, "USERS.DAT"), users.file))
    RunError(users.file.failure, FileStep::kUsersOpen);
  if (!users.buffer) users.buffer = std::make_unique<UserRec[]>(kUserBufferRecords);
  users.filled = 0;
  users.next = 0;
}

namespace {

std::uint8_t* BufferBytes(UserFile& users) { return users.buffer[0].bytes; }

// The bytes left over at the end are less than one record: the fatal
// message gives the byte at which that record starts.
[[noreturn]] void CutRecord(UserFile& users) {
  const std::uint64_t start = users.file.position - (users.filled - users.next);
  RunError(DamagedRecord(users.file.dos_name, start), FileStep::kUsersRead);
}

// The file is read, never mapped: a mapped file that the BBS truncates
// meanwhile would end the run at the first page past its new end.  One
// large read request a buffer makes a scan cost one read call per 336
// users instead of one per user.
//
// Moves the bytes not yet handed out (less than one record) to the start
// and fills the rest of the buffer with one read request.  Returns the
// number of bytes the buffer then holds.
std::size_t Refill(UserFile& users) {
  constexpr std::size_t kCapacity = kUserBufferRecords * kUserRecSize;
  std::uint8_t* bytes = BufferBytes(users);
  const std::size_t rest = users.filled - users.next;
  if (rest > 0 && users.next > 0) std::memmove(bytes, bytes + users.next, rest);
  users.next = 0;
  users.filled = rest;
  std::size_t got = 0;
  if (ReadFile(users.file, bytes + rest, kCapacity - rest, got))
    RunError(users.file.failure, FileStep::kUsersRead);
  users.filled += got;
  return users.filled;
}

}  // namespace

std::span<const UserRec> NextUsers(UserFile& users) {
  if (users.filled - users.next < kUserRecSize) {
    if (Refill(users) == 0) return {};  // at the end
    // A remnant with nothing behind it: the read of a record got fewer
    // bytes than one record.
    if (users.filled < kUserRecSize) CutRecord(users);
  }
  const std::size_t first = users.next / kUserRecSize;
  const std::size_t count = (users.filled - users.next) / kUserRecSize;
  users.next += count * kUserRecSize;
  return {users.buffer.get() + first, count};
}

void CloseUserFile(UserFile& users) {
  if (CloseFile(users.file)) RunError(users.file.failure, FileStep::kUsersClose);
}
