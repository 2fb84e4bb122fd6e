#pragma once

// Tests read and write users.db with SQLite itself, apart from the board's
// own connection. Every such connection waits for a lock another
// connection holds (a node committing, checkpointing or closing the WAL)
// instead of failing at once with SQLITE_BUSY: without a wait, whether the
// test sees the row depends on how the two processes happen to interleave.
#include <sqlite3.h>

#include <string>

namespace nuvarion::testing {

// Long enough for any writer of the suite to finish on a loaded machine; it
// only bounds a hang.
inline constexpr int kTestSqliteBusyMs = 30000;

// sqlite3_open_v2 with the busy timeout set. As there, `*db` must be closed
// with sqlite3_close whatever the result.
inline int OpenTestSqlite(const std::string& path, sqlite3** db,
                          int flags = SQLITE_OPEN_READWRITE |
                                      SQLITE_OPEN_CREATE) {
  const int rc = sqlite3_open_v2(path.c_str(), db, flags, nullptr);
  if (rc == SQLITE_OK) sqlite3_busy_timeout(*db, kTestSqliteBusyMs);
  return rc;
}

}  // namespace nuvarion::testing
