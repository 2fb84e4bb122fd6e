#include "board/users/sqlite_db.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "board/users/env_vfs.h"
#include "platform/env.h"

namespace nuvarion::board {

Statement::~Statement() { sqlite3_finalize(stmt_); }

Statement::Statement(Statement&& other) noexcept
    : stmt_(std::exchange(other.stmt_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    sqlite3_finalize(stmt_);
    stmt_ = std::exchange(other.stmt_, nullptr);
  }
  return *this;
}

Statement& Statement::Reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
  return *this;
}

Statement& Statement::Bind(int index, std::string_view text) {
  sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                    SQLITE_TRANSIENT);
  return *this;
}

Statement& Statement::BindBlob(int index, const void* data, size_t size) {
  sqlite3_bind_blob(stmt_, index, data, static_cast<int>(size),
                    SQLITE_TRANSIENT);
  return *this;
}

Statement& Statement::Bind(int index, int64_t value) {
  sqlite3_bind_int64(stmt_, index, value);
  return *this;
}

Statement& Statement::BindNull(int index) {
  sqlite3_bind_null(stmt_, index);
  return *this;
}

int Statement::Step() { return sqlite3_step(stmt_); }

Database::~Database() { Close(); }

void Database::Close() {
  // Statements are finalized by their owners first; v2 defers the close
  // until they are, so no order of destruction leaks the connection.
  reused_.clear();
  sqlite3_close_v2(db_);
  db_ = nullptr;
}

bool Database::Open(const std::string& path,
                    std::chrono::milliseconds busy_timeout,
                    std::string& error) {
  Close();
  const int rc =
      sqlite3_open_v2(path.c_str(), &db_,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE |
                          SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE,
                      EnvVfsName());
  if (rc != SQLITE_OK) {
    error = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    Close();
    return false;
  }
  busy_.limit = busy_timeout;
  sqlite3_busy_handler(db_, OnBusy, &busy_);
  return true;
}

bool Database::OpenReadOnly(const std::string& path, bool immutable,
                            std::string& error) {
  Close();
  // A file: URI, with the characters a URI gives a meaning escaped.
  std::string uri = "file:";
  for (const char c : path) {
    if (c == '%' || c == '?' || c == '#') {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X",
                    static_cast<unsigned char>(c));
      uri += escaped;
    } else {
      uri += c;
    }
  }
  uri += immutable ? "?mode=ro&immutable=1" : "?mode=ro";
  const int rc =
      sqlite3_open_v2(uri.c_str(), &db_,
                      SQLITE_OPEN_READONLY | SQLITE_OPEN_URI |
                          SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE,
                      EnvVfsName());
  if (rc != SQLITE_OK) {
    error = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    Close();
    return false;
  }
  return true;
}

int Database::OnBusy(void* wait, int count) {
  auto& busy = *static_cast<BusyWait*>(wait);
  platform::Env& env = platform::CurrentEnv();
  const auto now = env.Monotonic();
  if (count == 0) busy.since = now;
  if (now - busy.since >= busy.limit) return 0;
  // Another node's save holds the lock for about one flush. SQLite's own
  // wait sleeps in steps of up to 100 ms, which leaves the lock idle most
  // of the time when many nodes save at once; these steps stay short.
  env.SleepFor(std::chrono::microseconds(count < 20 ? 250 : 1000));
  return 1;
}

bool Database::Execute(const char* sql, std::string& error) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK)
    return true;
  error = message != nullptr ? message : LastError();
  sqlite3_free(message);
  return false;
}

Statement Database::Prepare(const char* sql, std::string& error) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt,
                         nullptr) != SQLITE_OK) {
    error = LastError();
    sqlite3_finalize(stmt);
    return Statement();
  }
  return Statement(stmt);
}

Statement* Database::Reused(const char* sql, std::string& error) {
  for (auto& [text, statement] : reused_) {
    if (text == sql) return &statement.Reset();
  }
  Statement fresh = Prepare(sql, error);
  if (!fresh.is_prepared()) return nullptr;
  reused_.emplace_back(sql, std::move(fresh));
  return &reused_.back().second;
}

std::string Database::LastError() const {
  if (db_ == nullptr) return "not open";
  std::string text = sqlite3_errmsg(db_);
  // SQLite's words for a file it could not open or use say nothing of why.
  const int code = sqlite3_errcode(db_);
  const int os = sqlite3_system_errno(db_);
  if ((code == SQLITE_CANTOPEN || code == SQLITE_IOERR) && os != 0)
    text += std::string(" (") + std::strerror(os) + ")";
  return text;
}

int Database::Changes() const { return sqlite3_changes(db_); }

}  // namespace nuvarion::board
