#include "bbsdata/exclusion_table.h"

#include <array>
#include <atomic>
#include <bit>
#include <cstring>

#include "base/text.h"
#include "bbsdata/user_file.h"

// The texts are packed one after another in texts.  An open-addressing
// table of 4-byte offsets into that store finds a text; a look-up reads
// the user's 32 name bytes in place as a key (the length, the characters,
// zeros behind them), upper-cases a to z eight bytes at a time and probes
// the table.  A small bit filter in front turns most names that no text
// has away before the table is touched.  The store takes at most the
// file's size (a text is never longer than its line), the table and the
// filter 8 bytes per slot, with a slot for every text and a third more at
// least: about one and a half times the file's size for full-length names.

namespace {

constexpr std::size_t kTextMax = kUserNameMax;
constexpr std::size_t kKeyBytes = sizeof(ExclusionKey);
static_assert(kKeyBytes == 32 && 1 + kTextMax <= kKeyBytes);

// The key of a text of at most kTextMax bytes, as it is stored: its
// length, its bytes, zeros after them.
ExclusionKey TextKey(std::string_view text) {
  unsigned char bytes[kKeyBytes] = {};
  bytes[0] = static_cast<unsigned char>(text.size());
  std::memcpy(bytes + 1, text.data(), text.size());
  return std::bit_cast<ExclusionKey>(bytes);
}

const std::uint8_t* KeyBytes(const ExclusionKey& key) {
  return reinterpret_cast<const std::uint8_t*>(key.words);
}

// A free slot; the store ends below it.
constexpr std::uint32_t kFreeSlot = ~std::uint32_t{0};
constexpr std::size_t kStoreLimit = kFreeSlot;

constexpr std::size_t kFilterBatch = 64;

// For each length 0 to 30, the bytes of a key that the length byte and the
// characters take.  Built from bytes, so it holds on either byte order.
constexpr std::array<ExclusionKey, kTextMax + 1> MakeKeyMasks() {
  std::array<ExclusionKey, kTextMax + 1> masks{};
  for (std::size_t len = 0; len <= kTextMax; ++len) {
    std::array<unsigned char, kKeyBytes> bytes{};
    for (std::size_t i = 0; i <= len; ++i) bytes[i] = 0xFF;
    masks[len] = std::bit_cast<ExclusionKey>(bytes);
  }
  return masks;
}
constexpr std::array<ExclusionKey, kTextMax + 1> kKeyMasks = MakeKeyMasks();

// Each word by its own odd constant, so words that trade places differ.
constexpr std::uint64_t kWordFactor[4] = {0x9E3779B97F4A7C15ull, 0xC2B2AE3D27D4EB4Full,
                                          0x165667B19E3779F9ull, 0x27D4EB2F165667C5ull};

std::uint64_t FinishHash(std::uint64_t h) {
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ull;
  return h ^ (h >> 32);
}

std::uint64_t KeyHash(const ExclusionKey& k) {
  return FinishHash(k.words[0] * kWordFactor[0] + k.words[1] * kWordFactor[1] +
                    k.words[2] * kWordFactor[2] + k.words[3] * kWordFactor[3]);
}

// The key of the text stored at offset at: its bytes, zeros behind them.
ExclusionKey StoredKey(const ExclusionTable& t, std::uint32_t at) {
  unsigned char bytes[kKeyBytes] = {};
  std::memcpy(bytes, &t.texts[at], 1 + std::size_t{t.texts[at]});
  return std::bit_cast<ExclusionKey>(bytes);
}

// True when the text stored at offset at is the key's.  The length bytes
// are compared first: a shorter text stored last has fewer bytes behind it
// than the key, and memcmp may read all it is given.
bool SameText(const ExclusionTable& t, std::uint32_t at, const ExclusionKey& key) {
  const unsigned char* k = reinterpret_cast<const unsigned char*>(key.words);
  return t.texts[at] == k[0] && std::memcmp(t.texts.data() + at + 1, k + 1, k[0]) == 0;
}

// A name's filter word: its length byte with the first seven characters,
// and its last eight characters (the same word for a name shorter than
// seven).  Every byte gets the bit 0x20 set first: that folds a to z onto
// A to Z (and a few other bytes onto each other, which only lets a name
// through to the exact test), so a name and its UpStr give the same word.
// Two loads, no branch, two multiplications; key holds at least 32
// readable bytes.
std::uint64_t FilterHash(const std::uint8_t* key, std::size_t len) {
  constexpr std::uint64_t kFold = 0x2020202020202020ull;
  std::uint64_t head, tail;
  std::memcpy(&head, key, 8);
  std::memcpy(&tail, key + (len >= 7 ? len - 7 : 0), 8);
  const std::uint64_t mask = kKeyMasks[len].words[0];
  head = (head | kFold) & mask;
  tail = (tail | kFold) & (len >= 7 ? ~std::uint64_t{0} : mask);
  return head * kWordFactor[0] ^ tail * kWordFactor[1];
}

// A blocked filter: the top bits of the hash choose one word, and two bits
// of a second mix choose two bits in it, so one load decides and a name
// of no text gets through about once in a thousand at 42 bits per text.
struct FilterPlace {
  std::size_t word;
  std::uint64_t bits;
};

FilterPlace PlaceInFilter(const ExclusionTable& t, std::uint64_t filter_hash) {
  const std::uint64_t again = filter_hash * 0xD6E8FEB86659FD93ull;
  return {static_cast<std::size_t>(filter_hash >> t.filter_shift),
          (std::uint64_t{1} << (again >> 58)) | (std::uint64_t{1} << ((again >> 52) & 63))};
}

bool FilterHas(const ExclusionTable& t, std::uint64_t filter_hash) {
  const FilterPlace p = PlaceInFilter(t, filter_hash);
  return (t.filter[p.word] & p.bits) == p.bits;
}

std::size_t FirstSlot(const ExclusionTable& t, std::uint64_t h) {
  return static_cast<std::size_t>(h) & (t.slots.size() - 1);
}

std::size_t NextSlot(const ExclusionTable& t, std::size_t i) {
  return (i + 1) & (t.slots.size() - 1);
}

constexpr std::size_t kNoSlot = ~std::size_t{0};

// The slot that holds the key's text, or kNoSlot.
std::size_t SlotOf(const ExclusionTable& t, const ExclusionKey& key, std::uint64_t h) {
  for (std::size_t i = FirstSlot(t, h);; i = NextSlot(t, i)) {
    const std::uint32_t at = t.slots[i];
    if (at == kFreeSlot) return kNoSlot;
    if (SameText(t, at, key)) return i;
  }
}

bool SlotsHold(const ExclusionTable& t, const ExclusionKey& key, std::uint64_t h) {
  return SlotOf(t, key, h) != kNoSlot;
}

void MarkInFilter(ExclusionTable& t, const ExclusionKey& key) {
  const std::uint8_t* bytes = KeyBytes(key);
  const FilterPlace p = PlaceInFilter(t, FilterHash(bytes, bytes[0]));
  t.filter[p.word] |= p.bits;
}

// Puts the text stored at offset at, known to be new, into the table.
// Linear probing with no removals: the first free slot on its path is
// where it belongs.
void PlaceStored(ExclusionTable& t, std::uint32_t at) {
  const ExclusionKey key = StoredKey(t, at);
  std::size_t i = FirstSlot(t, KeyHash(key));
  while (t.slots[i] != kFreeSlot) i = NextSlot(t, i);
  t.slots[i] = at;
  MarkInFilter(t, key);
}

// At most three quarters of the slots in use, so probes stay short and
// the table small; 32 filter bits per slot, so at least 42 per text.  The
// old filter goes before the new one is made, and only offsets move.
void Grow(ExclusionTable& t) {
  std::vector<std::uint32_t> old;
  old.swap(t.slots);
  std::vector<std::uint64_t>().swap(t.filter);
  const std::size_t slots = old.empty() ? 64 : old.size() * 2;
  t.slots.assign(slots, kFreeSlot);
  t.matched.assign(slots, 0);  // nothing is matched while the table grows
  t.filter.assign(slots / 2, 0);
  t.filter_shift = 64 - std::countr_zero(t.filter.size());
  for (std::uint32_t at : old)
    if (at != kFreeSlot) PlaceStored(t, at);
}

}  // namespace

void ExclusionTable::Reserve(std::size_t bytes) {
  texts.reserve(bytes < kStoreLimit ? bytes : kStoreLimit);
}

bool ExclusionTable::Insert(std::string_view text) {
  if (text.size() > kTextMax) return true;
  const ExclusionKey key = TextKey(text);
  if (!slots.empty() && SlotsHold(*this, key, KeyHash(key))) return true;
  if (texts.size() + 1 + text.size() > kStoreLimit) return false;
  if (4 * (count + 1) > 3 * slots.size()) Grow(*this);
  const auto at = static_cast<std::uint32_t>(texts.size());
  texts.insert(texts.end(), KeyBytes(key), KeyBytes(key) + 1 + text.size());
  PlaceStored(*this, at);
  ++count;
  return true;
}

namespace {

// The slot of the text that UpStr of the stored name equals, or kNoSlot.
std::size_t NameSlot(const ExclusionTable& table, const std::uint8_t* name) {
  const std::size_t len = name[0];
  if (len > kTextMax || table.count == 0) return kNoSlot;
  if (!FilterHas(table, FilterHash(name, len))) return kNoSlot;
  // Let through by the filter (seldom): the whole key decides.
  const ExclusionKey& mask = kKeyMasks[len];
  ExclusionKey key;
  std::memcpy(key.words, name, kKeyBytes);
  for (int i = 0; i < 4; ++i) key.words[i] = UpCaseWord(key.words[i] & mask.words[i]);
  return SlotOf(table, key, KeyHash(key));
}

}  // namespace

bool ExclusionTableHasName(const ExclusionTable& table, const std::uint8_t* name) {
  return NameSlot(table, name) != kNoSlot;
}

// The mark is an atomic store, made only when the text was not marked yet,
// so a name excluded on every buffer does not make the threads write one
// cache line in turn.
bool ExclusionTableMatchName(ExclusionTable& table, const std::uint8_t* name) {
  const std::size_t slot = NameSlot(table, name);
  if (slot == kNoSlot) return false;
  std::atomic_ref<std::uint8_t> mark(table.matched[slot]);
  if (mark.load(std::memory_order_relaxed) == 0) mark.store(1, std::memory_order_relaxed);
  return true;
}

// When most texts matched, unmatched is a small table, so the lines of
// EXCLUDE.DAT are then checked against it in cache.
void ExclusionTableUnmatched(const ExclusionTable& table, ExclusionTable& unmatched) {
  for (std::size_t i = 0; i < table.slots.size(); ++i) {
    const std::uint32_t at = table.slots[i];
    if (at == kFreeSlot || table.matched[i] != 0) continue;
    const char* text = reinterpret_cast<const char*>(table.texts.data() + at);
    unmatched.Insert(std::string_view(text + 1, static_cast<unsigned char>(text[0])));
  }
}

// One filter look-up, no upper-casing: the filter's hash folds the cases.
bool ExclusionTableMayHoldText(const ExclusionTable& table, std::string_view text) {
  if (text.size() > kTextMax || table.count == 0) return false;
  return FilterHas(table, FilterHash(KeyBytes(TextKey(text)), text.size()));
}

bool ExclusionTableFindText(const ExclusionTable& table, std::string_view text, bool& matched) {
  matched = false;
  if (text.size() > kTextMax || table.count == 0) return false;
  const ExclusionKey key = TextKey(text);
  // Most texts asked about are not held: the filter turns them away.
  if (!FilterHas(table, FilterHash(KeyBytes(key), text.size()))) return false;
  const std::size_t slot = SlotOf(table, key, KeyHash(key));
  if (slot == kNoSlot) return false;
  matched = table.matched[slot] != 0;
  return true;
}

// No branch depends on a name, so the filter's memory is read for many
// names in parallel.
void ExclusionTableFilter(const ExclusionTable& table, const std::uint8_t* first,
                          std::size_t stride, std::size_t count, bool* may_hold) {
  if (table.count == 0) {
    for (std::size_t i = 0; i < count; ++i) may_hold[i] = false;
    return;
  }
  // First every name's place in the filter, then the filter words: the
  // loads of the second loop do not wait on each other.
  FilterPlace places[kFilterBatch];
  for (std::size_t at = 0; at < count; at += kFilterBatch) {
    const std::size_t n = count - at < kFilterBatch ? count - at : kFilterBatch;
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint8_t* name = first + (at + i) * stride;
      const std::size_t len = name[0];
      // A damaged length above 30 is hashed as 30 and then turned away.
      places[i] = PlaceInFilter(table, FilterHash(name, len <= kTextMax ? len : kTextMax));
      if (len > kTextMax) places[i].bits = 0;
    }
    for (std::size_t i = 0; i < n; ++i)
      may_hold[at + i] = places[i].bits != 0 &&
                         (table.filter[places[i].word] & places[i].bits) == places[i].bits;
  }
}
