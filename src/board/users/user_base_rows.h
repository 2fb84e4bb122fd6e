// Columns of a users row read the same way by every query of the user base:
// the record, and the application's columns (in this order, from `first`).
#pragma once

#include <cstring>
#include <string>

#include "board/users/sqlite_db.h"
#include "board/users/user_base.h"

namespace nuvarion::board {

inline constexpr char kApplicationColumns[] =
    "application_state, application_started, application_finished, "
    "application_settled, application_settled_by, application_reason, "
    "application_address, application_told";

// The 1024-byte record in `column`; false when the column holds no whole
// record.
inline bool RecordOfColumn(Statement& s, int column, host::UserRecord& out) {
  const void* blob = sqlite3_column_blob(s.get(), column);
  if (blob == nullptr || sqlite3_column_bytes(s.get(), column) !=
                             static_cast<int>(host::UserRecord::kSize))
    return false;
  std::memcpy(out.data(), blob, host::UserRecord::kSize);
  return true;
}

inline std::string ColumnText(Statement& s, int column) {
  const auto* text = sqlite3_column_text(s.get(), column);
  if (text == nullptr) return "";
  return std::string(
      reinterpret_cast<const char*>(text),
      static_cast<size_t>(sqlite3_column_bytes(s.get(), column)));
}

inline void ReadApplicationColumns(Statement& s, int first,
                                   ApplicationInfo& out) {
  out.state = ApplicationStateNamed(ColumnText(s, first));
  out.started = sqlite3_column_int64(s.get(), first + 1);
  out.finished = sqlite3_column_int64(s.get(), first + 2);
  out.settled = sqlite3_column_int64(s.get(), first + 3);
  out.settled_by = ColumnText(s, first + 4);
  out.reason = ColumnText(s, first + 5);
  out.address = ColumnText(s, first + 6);
  out.told = sqlite3_column_int64(s.get(), first + 7) != 0;
}

}  // namespace nuvarion::board
