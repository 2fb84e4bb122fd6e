// A thin owner of an SQLite connection and its prepared statements, so that
// every error path of the user base closes what it opened.
#pragma once

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nuvarion::board {

// One prepared statement. Reset before every use; bound texts and blobs are
// copied by SQLite, so the caller's buffers need not outlive the call.
class Statement {
 public:
  Statement() = default;
  ~Statement();
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool is_prepared() const { return stmt_ != nullptr; }
  sqlite3_stmt* get() const { return stmt_; }

  // Clears the previous bindings and result; returns *this for chaining.
  Statement& Reset();
  Statement& Bind(int index, std::string_view text);  // as TEXT, bytes kept
  Statement& BindBlob(int index, const void* data, size_t size);
  Statement& Bind(int index, int64_t value);
  Statement& BindNull(int index);
  // SQLITE_ROW, SQLITE_DONE or an error code.
  int Step();

 private:
  friend class Database;
  explicit Statement(sqlite3_stmt* stmt) : stmt_(stmt) {}
  sqlite3_stmt* stmt_ = nullptr;
};

class Database {
 public:
  Database() = default;
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Opens (or makes) the database at `path` for reading and writing; SQLite
  // waits up to `busy_timeout` for another connection's lock before it
  // gives up with SQLITE_BUSY. False with SQLite's reason.
  bool Open(const std::string& path, std::chrono::milliseconds busy_timeout,
            std::string& error);
  // Opens an existing database for reading only (SQLite's mode=ro), with
  // `immutable`: as a file nobody changes, without locks or shared memory
  // (for a read-only mount, where none can be made).
  bool OpenReadOnly(const std::string& path, bool immutable,
                    std::string& error);
  bool is_open() const { return db_ != nullptr; }
  void Close();

  // Runs one or more statements that return no rows. False with a reason.
  bool Execute(const char* sql, std::string& error);
  // A statement kept for the connection's life. An empty Statement, with a
  // reason, when SQLite refuses it.
  Statement Prepare(const char* sql, std::string& error);
  // A statement prepared once for the connection and reset for each use,
  // for one run many times in a session (each answer's journal entry):
  // SQLite parses it once instead of every time. Null, with a reason, when
  // SQLite refuses it. Only for a statement stepped to its end before it is
  // asked for again; Close() finalizes them all.
  Statement* Reused(const char* sql, std::string& error);

  // The connection's last error, as SQLite words it.
  std::string LastError() const;
  int Changes() const;
  sqlite3* get() const { return db_; }

 private:
  struct BusyWait {
    std::chrono::milliseconds limit{0};
    std::chrono::steady_clock::time_point since;
  };
  static int OnBusy(void* wait, int count);

  sqlite3* db_ = nullptr;
  BusyWait busy_;
  std::vector<std::pair<std::string, Statement>> reused_;
};

}  // namespace nuvarion::board
