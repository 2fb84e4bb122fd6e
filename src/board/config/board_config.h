// The board's own settings, read from DIR/board.ini.
//
//   [Board]
//   SysopName = Sysop Name
//   Nodes     = 4
//   Log       = system.log      ; relative to the board directory
//   LockWaitSeconds = 30        ; longest wait for any lock, 0 = try once
//   NewCallersPerHour = 3       ; new callers per address and hour, 0 = any
//   DenyNames = denynames.txt   ; name patterns new callers may not take
//   [Area 1]
//   Name = Sysop reports
//   Kind = local                ; local, echo or net
//   Base = msgbase/sysop        ; JAM base path without extension
#pragma once

#include <string>
#include <vector>

#include "platform/file_access.h"

namespace nuvarion::board {

enum class AreaKind { kLocal, kEcho, kNet };

const char* AreaKindName(AreaKind kind);

struct AreaConfig {
  int number = 0;
  std::string name;
  AreaKind kind = AreaKind::kLocal;
  std::string base;  // absolute path of the JAM base, without extension
};

struct BoardConfig {
  std::string dir;  // the board directory, ending with '/'
  std::string sysop_name;
  int nodes = 1;
  std::string log_path;    // absolute
  std::string text_dir;    // screens, ending with '/'
  std::string pex_dir;     // companion modules, no trailing '/'
  std::string bad_dir;     // bodies of posts that could not be stored, '/'
  int idle_seconds = 300;  // inactivity limit for a caller
  // The deadline of every lock wait (JAM bases, MSGID serials, the user
  // base's busy timeout). Never negative; 0 means one try, no wait.
  int lock_wait_seconds = 30;
  // New callers one address may make at --logon in an hour; 0: no limit.
  int new_callers_per_hour = 3;
  // The file of name patterns --logon turns away (absolute); "" for none.
  std::string deny_names;
  // Who the files the board makes are for: the owner alone, or with Group
  // the owner and that group (platform/file_access.h).
  std::string group;
  // Whether a caller whose record `nuvarion door` made may log on with
  // --logon by choosing a password (DoorCallersLogOn = yes).
  bool door_callers_log_on = false;
  platform::CreationAccess access;
  std::vector<AreaConfig> areas;

  const AreaConfig* FindArea(int number) const;
};

// A board directory the board can serve, by its full path (as realpath
// gives it, ending with '/'): the module composes DOS paths from it, where a
// backslash would split a name, into fixed-size fields. False with a
// one-line reason otherwise. `init` and `run` both hold to it.
bool AcceptBoardDir(const std::string& dir, std::string& error);

// Reads DIR/board.ini. On failure returns false with a one-line reason.
// The board's access is put in place for every file made from then on
// (platform::SetCreationAccess): whatever reads board.ini is about to
// write in the board's folders.
bool LoadBoardConfig(const std::string& dir, BoardConfig& out,
                     std::string& error);

}  // namespace nuvarion::board
