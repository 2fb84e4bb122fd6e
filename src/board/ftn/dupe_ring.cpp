#include "board/ftn/dupe_ring.h"

#include <fcntl.h>

#include <cerrno>

#include "platform/file.h"

namespace nuvarion::board::ftn {
namespace {

constexpr size_t kHead = 8;
constexpr size_t kTableSize = 2 * kDupeCapacity;  // a power of two
static_assert((kTableSize & (kTableSize - 1)) == 0);

uint64_t Get64(const char* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(p[i]);
  return v;
}

void Put64(std::string& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out += static_cast<char>(v >> (8 * i) & 0xFF);
}

}  // namespace

uint64_t DupeKey(std::string_view tag, std::string_view msgid) {
  uint64_t h = 0xcbf29ce484222325ULL;
  auto feed = [&](unsigned char c) {
    h ^= c;
    h *= 0x100000001b3ULL;
  };
  for (char c : tag)
    feed(static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 32 : c));
  feed(0);
  for (char c : msgid) feed(static_cast<unsigned char>(c));
  // 0 marks an empty slot.
  return h == 0 ? 1 : h;
}

size_t DupeRing::Home(uint64_t key) const {
  // Fibonacci hashing spreads the keys' high bits over the table.
  return static_cast<size_t>((key * 0x9E3779B97F4A7C15ULL) >> 45) &
         (kTableSize - 1);
}

bool DupeRing::Contains(uint64_t key) const {
  for (size_t i = Home(key); table_[i] != 0; i = (i + 1) & (kTableSize - 1)) {
    if (table_[i] == key) return true;
  }
  return false;
}

void DupeRing::Insert(uint64_t key) {
  size_t i = Home(key);
  while (table_[i] != 0) {
    if (table_[i] == key) return;
    i = (i + 1) & (kTableSize - 1);
  }
  table_[i] = key;
}

// Linear probing's deletion: later keys of the run move back into the gap,
// so every key stays reachable from its home without tombstones.
void DupeRing::Erase(uint64_t key) {
  const size_t mask = kTableSize - 1;
  size_t i = Home(key);
  while (table_[i] != key) {
    if (table_[i] == 0) return;
    i = (i + 1) & mask;
  }
  table_[i] = 0;
  for (size_t j = (i + 1) & mask; table_[j] != 0; j = (j + 1) & mask) {
    const size_t home = Home(table_[j]);
    // Moves back when its home is not in the cyclic range (i, j].
    const bool in_range =
        i <= j ? (home > i && home <= j) : (home > i || home <= j);
    if (in_range) continue;
    table_[i] = table_[j];
    table_[j] = 0;
    i = j;
  }
}

bool DupeRing::Load(const std::string& path, std::string& error) {
  path_ = path;
  slots_.assign(kDupeCapacity, 0);
  table_.assign(kTableSize, 0);
  next_ = saved_next_ = 0;
  std::string bytes;
  platform::FileError e;
  if (!platform::ReadWholeFile(path, bytes, e)) {
    if (e.code == ENOENT) return true;
    error = e.text;
    return false;
  }
  if (bytes.size() < kHead) return true;
  next_ = saved_next_ = Get64(bytes.data());
  const size_t n = std::min(kDupeCapacity, (bytes.size() - kHead) / 8);
  for (size_t i = 0; i < n; ++i) {
    slots_[i] = Get64(bytes.data() + kHead + 8 * i);
    if (slots_[i] != 0) Insert(slots_[i]);
  }
  return true;
}

void DupeRing::Add(uint64_t key) {
  uint64_t& slot = slots_[next_ % kDupeCapacity];
  if (slot != 0) Erase(slot);
  slot = key;
  Insert(key);
  ++next_;
}

bool DupeRing::Save(bool sync, std::string& error) {
  if (next_ == saved_next_) return true;
  platform::FileError e;
  platform::File f = platform::OpenForUpdate(path_, O_CREAT, e);
  if (!f.is_open()) {
    error = e.text;
    return false;
  }
  // The slots written since, in at most two runs (the ring wraps once).
  const uint64_t count = std::min<uint64_t>(next_ - saved_next_, kDupeCapacity);
  uint64_t from = next_ - count;
  while (from < next_) {
    const size_t slot = static_cast<size_t>(from % kDupeCapacity);
    const size_t run = static_cast<size_t>(
        std::min<uint64_t>(next_ - from, kDupeCapacity - slot));
    std::string block;
    block.reserve(run * 8);
    for (size_t i = 0; i < run; ++i) Put64(block, slots_[slot + i]);
    if (!platform::WriteAt(f, static_cast<off_t>(kHead + 8 * slot), block, e)) {
      error = e.text;
      return false;
    }
    from += run;
  }
  std::string head;
  Put64(head, next_);
  if (!platform::WriteAt(f, 0, head, e) ||
      (sync && !platform::DataSync(f, e))) {
    error = e.text;
    return false;
  }
  saved_next_ = next_;
  return true;
}

}  // namespace nuvarion::board::ftn
