// Who the files the board makes are for. Users.db holds password hashes and
// personal data, the bases private mail, the log callers' addresses: none of
// them is for every local user. So every file the file layer creates gets
// the owner's access (0600, folders 0700) set explicitly after it is made,
// whatever the umask; a board whose nodes run as several users names a
// group, and its files get that group and the group's read and write
// (0660, folders 2770: new files in them take the folder's group, which is
// how SQLite's -wal and -shm get it).
#pragma once

#include <sys/types.h>

#include <string>

namespace nuvarion::platform {

inline constexpr gid_t kNoGroup = static_cast<gid_t>(-1);

struct CreationAccess {
  mode_t file_mode = 0600;
  mode_t dir_mode = 0700;
  gid_t group = kNoGroup;  // kNoGroup: the process's own
};

// The access for a board of that group ("" for none). False with "there
// is no group NAME" when the system knows no such group.
bool AccessForGroup(const std::string& group, CreationAccess& out,
                    std::string& error);

// The access files and folders made from now on get (one per process: the
// board's setting, taken when board.ini is read).
const CreationAccess& CurrentCreationAccess();
void SetCreationAccess(const CreationAccess& access);

}  // namespace nuvarion::platform
