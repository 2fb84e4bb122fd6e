// Fills a board's user base with COUNT callers, fast, for the side-by-side
// comparisons of bench/compare.sh: the base is made by the board's own
// UserBase (so the layout is the board's), then filled in one transaction
// of prepared inserts without a flush per row.
//
//   user_base_bench --generate DIR COUNT
//
// The callers are named "Caller 0000001" and up, each a record as a finished
// questionnaire leaves it (level 20, an address, one call).
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "board/users/user_base.h"
#include "host/records.h"

namespace {

using nuvarion::host::UserRecord;

std::string Name(long n) {
  char name[32];
  std::snprintf(name, sizeof name, "Caller %07ld", n);
  return name;
}

UserRecord Caller(long n) {
  UserRecord r;
  r.SetName(Name(n));
  r.SetLevel(20);
  r.SetText(UserRecord::kAddress1Offset, UserRecord::kAddress1Width,
            "Main Street " + std::to_string(n));
  r.SetText(UserRecord::kCityOffset, UserRecord::kCityWidth, "Springfield");
  r.SetText(UserRecord::kStateOffset, UserRecord::kStateWidth, "Oregon");
  r.SetText(UserRecord::kCountryOffset, UserRecord::kCountryWidth, "USA");
  r.SetText(UserRecord::kVoicePhoneOffset, UserRecord::kPhoneWidth,
            "+1 555 0100");
  r.SetLong(UserRecord::kFirstCallOffset,
            1700000000u + static_cast<uint32_t>(n));
  r.SetLong(UserRecord::kLastCallOffset,
            1700000000u + static_cast<uint32_t>(n));
  r.SetLong(UserRecord::kCallsOffset, 1);
  return r;
}

bool Check(int rc, sqlite3* db, const char* what) {
  if (rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW) return true;
  std::fprintf(stderr, "user_base_bench: %s: %s\n", what, sqlite3_errmsg(db));
  return false;
}

int Generate(const std::string& dir, long count) {
  std::string error;
  {
    nuvarion::board::UserBase users(dir);
    if (!users.Open(error)) {
      std::fprintf(stderr, "user_base_bench: %s\n", error.c_str());
      return 1;
    }
  }
  const auto start = std::chrono::steady_clock::now();
  sqlite3* db = nullptr;
  if (!Check(sqlite3_open((dir + "users.db").c_str(), &db), db, "open"))
    return 1;
  sqlite3_stmt* insert = nullptr;
  bool ok = Check(sqlite3_exec(db, "PRAGMA synchronous = OFF; BEGIN", nullptr,
                               nullptr, nullptr),
                  db, "begin") &&
            Check(sqlite3_prepare_v2(
                      db,
                      "INSERT INTO users (folded_name, record, first_call, "
                      "last_call) VALUES (?1, ?2, ?3, ?3)",
                      -1, &insert, nullptr),
                  db, "prepare");
  for (long n = 1; ok && n <= count; ++n) {
    const UserRecord r = Caller(n);
    const std::string folded = nuvarion::board::FoldName(r.Name());
    sqlite3_bind_text(insert, 1, folded.data(), static_cast<int>(folded.size()),
                      SQLITE_STATIC);
    sqlite3_bind_blob(insert, 2, r.data(), static_cast<int>(r.size()),
                      SQLITE_STATIC);
    sqlite3_bind_int64(insert, 3, r.Long(UserRecord::kFirstCallOffset));
    ok = Check(sqlite3_step(insert), db, "insert");
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  ok = ok && Check(sqlite3_exec(db, "COMMIT; PRAGMA wal_checkpoint(TRUNCATE)",
                                nullptr, nullptr, nullptr),
                   db, "commit");
  sqlite3_close(db);
  if (!ok) return 1;
  // Flushed now, so that the first timed run does not pay for the rows.
  const int fd = ::open((dir + "users.db").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0) {
    std::perror("user_base_bench: fsync");
    return 1;
  }
  ::close(fd);
  std::printf(
      "  %ld callers in %s, made in %.1f s\n", count,
      (dir + "users.db").c_str(),
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
          .count());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || std::string(argv[1]) != "--generate") {
    std::fprintf(stderr, "usage: user_base_bench --generate DIR COUNT\n");
    return 2;
  }
  std::string dir = argv[2];
  if (dir.empty() || dir.back() != '/') dir += '/';
  return Generate(dir, std::atol(argv[3]));
}
