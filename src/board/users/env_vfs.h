// The SQLite VFS the user base opens its database through: SQLite's own
// "unix" VFS, with every write, sync and truncate first put to
// platform::CurrentEnv().Allow, so that a test's injected fault reaches the
// user base as a real disk's would (SQLite keeps its own file code).
#pragma once

namespace nuvarion::board {

// The VFS's name for sqlite3_open_v2, registered on the first call (not as
// the default). nullptr when SQLite has no "unix" VFS to wrap.
const char* EnvVfsName();

}  // namespace nuvarion::board
