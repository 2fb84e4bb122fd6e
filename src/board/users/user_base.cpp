#include "board/users/user_base.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "board/common/cp437_case.h"
#include "board/common/year_bytes.h"
#include "platform/file.h"
#include "platform/text_file.h"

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

// Replaces the file with `all` (temporary file, fsync, rename).
bool WriteRecords(const std::string& path, const std::vector<UserRecord>& all,
                  std::string& error) {
  std::string bytes;
  bytes.reserve(all.size() * UserRecord::kSize);
  for (const UserRecord& r : all)
    bytes.append(reinterpret_cast<const char*>(r.data()), r.size());
  platform::FileError failed;
  if (!platform::ReplaceFile(path, bytes, failed)) {
    error = failed.text;
    return false;
  }
  return true;
}

// The base's lock, held while the returned file is open; an unopened file
// and a reason when it could not be had within the wait.
platform::File LockBase(const std::string& lock_path, std::chrono::milliseconds wait,
                        std::string& error) {
  platform::FileError failed;
  platform::File lock = platform::OpenForUpdate(lock_path, O_CREAT, failed);
  if (!lock.is_open() ||
      platform::LockWithin(lock, platform::LockKind::kExclusive, platform::kWholeFile,
                           wait, failed) != platform::LockResult::kLocked) {
    error = failed.text;
    return platform::File();
  }
  return lock;
}

}  // namespace

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Cp437Lower(a[i]) != Cp437Lower(b[i])) return false;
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

bool UserBase::ConvertToTwoDigitYears(int& converted, std::string& error) {
  converted = 0;
  std::vector<UserRecord> all;
  if (!ReadRecords(path_, all, error)) return false;
  auto unmarked = [](const UserRecord& r) {
    return r.Byte(UserRecord::kYearFormatOffset) != UserRecord::kTwoDigitYears;
  };
  if (std::none_of(all.begin(), all.end(), unmarked)) return true;
  const platform::File lock = LockBase(lock_path_, lock_wait_, error);
  if (!lock.is_open()) return false;
  if (!ReadRecords(path_, all, error)) return false;
  for (UserRecord& r : all) converted += board::ConvertToTwoDigitYears(r) ? 1 : 0;
  return converted == 0 || WriteRecords(path_, all, error);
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
  const platform::File lock = LockBase(lock_path_, lock_wait_, error);
  if (!lock.is_open()) return false;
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

  return WriteRecords(path_, all, error);
}

}  // namespace nuvarion::board
