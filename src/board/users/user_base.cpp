#include "board/users/user_base.h"

#include <fcntl.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/file.h"

namespace nuvarion::board {
namespace {

using host::UserRecord;

bool ReadRecords(const std::string& path, std::vector<UserRecord>& out,
                 std::string& error) {
  out.clear();
  std::string bytes;
  platform::FileError failed;
  if (!platform::ReadWholeFile(path, bytes, failed)) {
    if (failed.code == ENOENT) return true;  // no users yet
    error = failed.text;
    return false;
  }
  // A trailing fragment can only come from a foreign writer; it is ignored.
  for (size_t off = 0; off + UserRecord::kSize <= bytes.size();
       off += UserRecord::kSize) {
    UserRecord r;
    std::memcpy(r.data(), bytes.data() + off, UserRecord::kSize);
    out.push_back(r);
  }
  return true;
}

}  // namespace

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

UserBase::UserBase(std::string dir, std::chrono::milliseconds lock_wait)
    : path_(dir + "users.dat"), lock_path_(dir + "users.lck"), lock_wait_(lock_wait) {}

bool UserBase::LoadAll(std::vector<UserRecord>& out, std::string& error) const {
  return ReadRecords(path_, out, error);
}

bool UserBase::Find(std::string_view name, UserRecord& out,
                    std::string& error) const {
  std::vector<UserRecord> all;
  if (!ReadRecords(path_, all, error)) return false;
  for (const UserRecord& r : all) {
    if (SameName(r.Name(), name)) {
      out = r;
      return true;
    }
  }
  return false;
}

bool UserBase::Save(const UserRecord& record, std::string& error) {
  bool exists = false;
  return Store(record, false, exists, error);
}

bool UserBase::Create(const UserRecord& record, bool& exists,
                      std::string& error) {
  exists = false;
  return Store(record, true, exists, error);
}

bool UserBase::Store(const UserRecord& record, bool only_if_new, bool& exists,
                     std::string& error) {
  // Held until the end of the save; closing the file releases it.
  platform::FileError failed;
  const platform::File lock =
      platform::OpenForUpdate(lock_path_, O_CREAT, failed);
  if (!lock.is_open() ||
      platform::LockWithin(lock, platform::LockKind::kExclusive, platform::kWholeFile,
                           lock_wait_, failed) != platform::LockResult::kLocked) {
    error = failed.text;
    return false;
  }
  std::vector<UserRecord> all;
  if (!ReadRecords(path_, all, error)) return false;
  bool replaced = false;
  for (UserRecord& r : all) {
    if (SameName(r.Name(), record.Name())) {
      if (only_if_new) {
        exists = true;
        return false;
      }
      r = record;
      replaced = true;
      break;
    }
  }
  if (!replaced) all.push_back(record);

  std::string bytes;
  bytes.reserve(all.size() * UserRecord::kSize);
  for (const UserRecord& r : all)
    bytes.append(reinterpret_cast<const char*>(r.data()), r.size());
  if (!platform::ReplaceFile(path_, bytes, failed)) {
    error = failed.text;
    return false;
  }
  return true;
}

}  // namespace nuvarion::board
