// Written files, the half that is the same on every host: the bytes go to
// a temporary file beside the target, which replaces it only when
// complete, so a failure part-way (full disk, run-time error, signal,
// Ctrl-Break) leaves the old file whole.
#include <atomic>
#include <cstdio>
#include <cstring>

#include "process/ctrl_break.h"
#include "files/dos_file_host.h"
#include "files/dos_file_output_host.h"
#include "process/exit_hooks.h"

namespace {

constexpr int kMaxPendingOutputs = 8;
PendingOutput g_pending[kMaxPendingOutputs] = {};
bool g_hook_added = false;

void RemovePendingOutputs() {
  for (PendingOutput& p : g_pending) {
    if (!p.active) continue;
    HostRemovePending(p);
    p.active = 0;
  }
}

PendingOutput* PendingAt(int slot) {
  if (slot < 0 || slot >= kMaxPendingOutputs || !g_pending[slot].active) return nullptr;
  return &g_pending[slot];
}

// A free entry holding temp (it takes over folder), or -1 with the reason
// in fault and folder still the caller's.
int RegisterPending(HostHandle folder, std::size_t folder_length, const std::string& temp,
                    OutputFault& fault) {
  if (temp.size() >= kPendingNameRoom) {
    fault = OutputFault::kNameTooLong;
    return -1;
  }
  for (int i = 0; i < kMaxPendingOutputs; ++i) {
    PendingOutput& p = g_pending[i];
    if (p.active) continue;
    p.folder = folder;
    p.file = HostHandle{};
    p.lock = HostHandle{};
    p.folder_length = folder_length;
    std::memcpy(p.temp, temp.c_str(), temp.size() + 1);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    p.active = 1;
    if (!g_hook_added) {
      g_hook_added = true;
      AddExitHook(RemovePendingOutputs);
    }
    return i;
  }
  fault = OutputFault::kTooManyOpen;  // as many outputs open as there are entries
  return -1;
}

// Frees the entry; its folder handle is closed unless the caller keeps it.
void UnregisterPending(int slot, bool close_folder = true) {
  PendingOutput* p = PendingAt(slot);
  if (p == nullptr) return;
  p->active = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  // The lock goes once the file is renamed or removed.
  if (IsOpen(p->lock)) HostClose(p->lock);
  p->lock = HostHandle{};
  if (close_folder && IsOpen(p->folder)) HostClose(p->folder);
}

constexpr std::size_t kTempBaseLimit = 200;
constexpr char kTempMark[] = ".zarn";
constexpr std::size_t kRandomDigits = 16;

bool AllOf(std::string_view text, const char* set) {
  return !text.empty() && text.find_first_not_of(set) == std::string_view::npos;
}

}  // namespace

std::string TempBase(std::string_view target_name) {
  return std::string(target_name.substr(0, kTempBaseLimit));
}

std::string TempHead(std::string_view base) {
  std::string head = ".";
  head.append(base);
  head.append(kTempMark);
  return head;
}

std::string TempName(std::string_view base, unsigned long pid, unsigned long long random_bits) {
  char random[kRandomDigits + 1];
  std::snprintf(random, sizeof random, "%016llx", random_bits);
  return TempHead(base) + std::to_string(pid) + "-" + random + kTempEnd;
}

unsigned long TempNamePid(std::string_view name, std::string_view base) {
  const std::string head = TempHead(base);
  const std::size_t end_size = sizeof kTempEnd - 1;
  if (name.size() <= head.size() + end_size || name.substr(0, head.size()) != head ||
      name.substr(name.size() - end_size) != kTempEnd)
    return 0;
  std::string_view middle = name.substr(head.size(), name.size() - head.size() - end_size);
  std::size_t dash = middle.find('-');
  if (dash == std::string_view::npos) return 0;
  std::string_view pid_text = middle.substr(0, dash);
  std::string_view tail = middle.substr(dash + 1);
  bool random_form = tail.size() == kRandomDigits && AllOf(tail, "0123456789abcdef");
  bool counted_form = tail.size() <= 10 && AllOf(tail, "0123456789") && tail[0] != '0';
  if (!random_form && !counted_form) return 0;
  if (pid_text.size() > 9 || !AllOf(pid_text, "0123456789") || pid_text[0] == '0') return 0;
  unsigned long pid = 0;
  for (char c : pid_text) pid = pid * 10 + static_cast<unsigned long>(c - '0');
  return pid;
}

bool IsTemporaryName(std::string_view name, std::string_view base) {
  return TempNamePid(name, base) != 0;
}

void ResetOutput(OutputFile& out) {
  out.handle = HostHandle{};
  out.target_path.clear();
  out.temp_path.clear();
  out.pending_slot = -1;
}

DosError DiscardOutput(OutputFile& out, DosError code) {
  PendingOutput* p = PendingAt(out.pending_slot);
  // The hooks no longer close the file: it is closed here.
  if (p != nullptr) p->file = HostHandle{};
  if (IsOpen(out.handle)) HostClose(out.handle);
  if (p != nullptr) HostRemovePending(*p);
  UnregisterPending(out.pending_slot);
  ResetOutput(out);
  return code;
}

DosError CreateTemporary(const TempPlace& place, OutputFile& out) {
  const std::string base = TempBase(place.target_name);
  HostRemoveStaleTemporaries(place, base);
  for (int attempt = 0; attempt < 16; ++attempt) {
    const TempNameParts parts = HostTempNameParts();
    const std::string name = TempName(base, parts.pid, parts.random_bits);
    const std::string path = place.folder_path + name;
    OutputFault fault = OutputFault::kNamesTaken;
    const std::string& pending_name = IsOpen(place.folder) ? name : path;
    int slot = RegisterPending(place.folder, place.folder_path.size(), pending_name, fault);
    if (slot < 0) return DosErrorFor(fault, path);
    const NewTemporary made = HostCreateTemporary(place, name, path);
    if (made.name_taken || made.error) {
      UnregisterPending(slot, false);
      if (made.name_taken) continue;
      return DosErrorFor(made.error, FileOp::kCreate, path);
    }
    g_pending[slot].file = made.file;
    g_pending[slot].lock = made.lock;
    out.handle = made.file;
    out.target_path = place.folder_path + place.target_name;
    out.temp_path = path;
    out.pending_slot = slot;
    return kDosOk;
  }
  return DosErrorFor(OutputFault::kNamesTaken, place.folder_path + place.target_name);
}

DosError PutOutputInPlace(OutputFile& out) {
  // No file is replaced once a Ctrl-Break has come; the exit hooks
  // remove the temporary file.
  TakePendingBreak();
  if (!IsOpen(out.handle)) return DosErrorFor(OutputFault::kNotOpen, out.target_path);
  if (out.temp_path.empty()) {  // a device, written in place
    const HostError err = HostClose(out.handle);
    const DosError code = err ? DosErrorFor(err, FileOp::kClose, out.target_path) : kDosOk;
    ResetOutput(out);
    return code;
  }
  // The data reaches the disk before the name does, so a crash after the
  // rename cannot leave an empty file in place of the old one.
  if (const HostError err = HostFlush(out.handle))
    return DiscardOutput(out, DosErrorFor(err, FileOp::kWrite, out.temp_path));
  PendingOutput& p = g_pending[out.pending_slot];
  HostHandle file = out.handle;
  p.file = HostHandle{};
  out.handle = HostHandle{};
  if (const HostError err = HostClose(file))
    return DiscardOutput(out, DosErrorFor(err, FileOp::kClose, out.temp_path));
  if (const HostError err = HostReplace(p, out))
    return DiscardOutput(out, DosErrorFor(err, FileOp::kClose, out.target_path));
  UnregisterPending(out.pending_slot);
  ResetOutput(out);
  return kDosOk;
}

void AbandonOutput(OutputFile& out) { DiscardOutput(out, kDosOk); }
