// The board's users: DIR/users.dat, a sequence of user records. Every save
// re-reads the file under a lock, replaces or appends one record, and
// replaces the file atomically (temporary file, fsync, rename), so two nodes
// never lose each other's changes and a crash never leaves a torn record.
// The lock (DIR/users.lck) is waited for `lock_wait` at most (the board's
// LockWaitSeconds); a save that does not get it fails with a reason.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "host/records.h"

namespace nuvarion::board {

class UserBase {
 public:
  // `dir`: the board directory, ending with '/'.
  explicit UserBase(std::string dir,
                    std::chrono::milliseconds lock_wait = std::chrono::seconds(30));

  // Finds a caller by name, letter case ignored. False when there is none or
  // the base cannot be read (then `error` says why).
  bool Find(std::string_view name, host::UserRecord& out, std::string& error) const;

  // Stores the record under its name (replacing the record of that name, or
  // appending a new one). False with a reason when it cannot be saved.
  bool Save(const host::UserRecord& record, std::string& error);

  // Stores a new caller's record, unless a record of that name exists by
  // the time the lock is held: then `exists` is set and nothing is written.
  // So two nodes logging on with one new name never share a record.
  bool Create(const host::UserRecord& record, bool& exists, std::string& error);

  // Converts, once, the records that earlier versions stored with years
  // counted from 1900 (board/common/year_bytes.h), under the lock; `converted`
  // says how many. A base with none is only read. False with a reason when
  // the base cannot be read or written.
  bool ConvertToTwoDigitYears(int& converted, std::string& error);

  // Every record, in file order.
  bool LoadAll(std::vector<host::UserRecord>& out, std::string& error) const;

  const std::string& path() const { return path_; }

 private:
  bool Store(const host::UserRecord& record, bool only_if_new, bool& exists,
             std::string& error);

  std::string path_;
  std::string lock_path_;
  std::chrono::milliseconds lock_wait_;
};

// Names compare without regard to letter case (code page 437 letters,
// cp437_case.h).
bool SameName(std::string_view a, std::string_view b);

}  // namespace nuvarion::board
