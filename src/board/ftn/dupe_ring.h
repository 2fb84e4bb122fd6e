// The tosser's memory of the messages it has stored, by a 64-bit hash of
// the area tag and the MSGID: a ring of the last kDupeCapacity messages in
// one file, so the check costs the same however long the board has run,
// and tossing a packet again stores nothing twice.
//
// File: 8 bytes of the next slot to write (little-endian), then
// kDupeCapacity slots of 8 bytes, written only where they change. In
// memory: the ring and an open-addressing table of twice its size, both
// allocated whole at Load(), so a toss takes the same memory however many
// messages it stores.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nuvarion::board::ftn {

constexpr size_t kDupeCapacity = 262144;

// FNV-1a over the tag (upper-cased) and the MSGID, a NUL between.
uint64_t DupeKey(std::string_view tag, std::string_view msgid);

class DupeRing {
 public:
  // Reads the file; a missing one is an empty ring. False with a reason
  // when it is there but cannot be read.
  bool Load(const std::string& path, std::string& error);
  // Load() again: what was added since the last Save() is forgotten.
  bool Reload(std::string& error) { return Load(path_, error); }
  bool Contains(uint64_t key) const;
  // Remembered at once for Contains(), written by Save().
  void Add(uint64_t key);
  // Writes what was added since Load() or the last Save().
  bool Save(bool sync, std::string& error);

 private:
  std::string path_;
  std::vector<uint64_t> slots_;
  uint64_t next_ = 0;
  uint64_t saved_next_ = 0;
  void Insert(uint64_t key);
  void Erase(uint64_t key);
  size_t Home(uint64_t key) const;
  std::vector<uint64_t> table_;  // 0: a free slot
};

}  // namespace nuvarion::board::ftn
