// The board's own settings, read from DIR/board.ini.
//
//   [Board]
//   SysopName = Sysop Name
//   Nodes     = 4
//   Log       = system.log      ; relative to the board directory
//   LockWaitSeconds = 30        ; longest wait for any lock, 0 = try once
//   NewCallersPerHour = 3       ; new callers per address and hour, 0 = any
//   PasswordTries = 5           ; wrong passwords in a row, then a lockout
//   LockoutMinutes = 15         ; how long logons stay closed then
//   DenyNames = denynames.txt   ; name patterns new callers may not take
//   Validation = sysop          ; sysop: applications wait; auto: approved
//   AbandonedDays = 30          ; incomplete applications kept this long
//   ApplicationCommand = hooks/new-application  ; run for each application
//   [Validation Regular]        ; a preset for approving (the first: default)
//   Level = 20
//   ExpiresDays = 0             ; 0: no expiry
//   Note = A regular member
//   [Area 1]
//   Name = Sysop reports
//   Kind = local                ; local, echo or net
//   Base = msgbase/sysop        ; JAM base path without extension
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "board/config/board_problem.h"
#include "board/config/fidonet_config.h"
#include "platform/file.h"
#include "platform/file_access.h"

namespace nuvarion::board {

enum class AreaKind { kLocal, kEcho, kNet };

const char* AreaKindName(AreaKind kind);

struct AreaConfig {
  int number = 0;
  std::string name;
  AreaKind kind = AreaKind::kLocal;
  std::string base;  // absolute path of the JAM base, without extension
  // FidoNet (fidonet_config.h): the echo area's tag, its origin line's
  // text and the links it is exchanged with.
  std::string tag, origin;
  std::vector<host::NetAddress> links;
};

// A preset the sysop approves an application with.
struct ValidationPreset {
  std::string name;  // what follows "Validation " in the section header
  int level = 0;
  int expires_days = 0;  // 0: no expiry
  std::string note;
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
  int lock_wait_seconds =
      static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(
                           platform::kDefaultLockWait)
                           .count());
  // New callers one address may make at --logon in an hour; 0: no limit.
  int new_callers_per_hour = 3;
  int password_tries = 5;  // wrong passwords in a row before the lockout
  int lockout_minutes = 15;
  // The file of name patterns --logon turns away (absolute); "" for none.
  std::string deny_names;
  // The board's own language, as the language list names it (code page
  // 437), and the folder of the catalogues of the board's texts (absolute,
  // ending with '/'; board/texts/catalogue_file.h).
  std::string language = "English";
  std::string language_dir;
  // Validation = auto: a finished application is approved at once.
  bool auto_validation = false;
  int abandoned_days = 30;  // 0: incomplete applications are kept
  // The program run for each application (absolute); "" for none.
  std::string application_command;
  std::vector<ValidationPreset> presets;  // in board.ini's order
  // Who the files the board makes are for: the owner alone, or with Group
  // the owner and that group (platform/file_access.h).
  std::string group;
  // Whether a caller whose record `nuvarion door` made may log on with
  // --logon by choosing a password (DoorCallersLogOn = yes).
  bool door_callers_log_on = false;
  platform::CreationAccess access;
  std::vector<AreaConfig> areas;
  FidoNetConfig fidonet;

  const AreaConfig* FindArea(int number) const;
  // The preset of that name, letter case ignored; nullptr when none.
  const ValidationPreset* FindPreset(std::string_view name) const;
};

// A board directory the board can serve, by its full path (as realpath
// gives it, ending with '/'): the module composes DOS paths from it, where a
// backslash would split a name, into fixed-size fields. False with a
// one-line reason otherwise. `init` and `run` both hold to it.
bool AcceptBoardDir(const std::string& dir, std::string& error);

// The ranges of board.ini's numbers that have no natural bound: a day of
// idling, an hour of waiting for a lock, more new callers than any address
// makes.
inline constexpr int kIdleSecondsMax = 86400;
inline constexpr int kLockWaitSecondsMax = 3600;
inline constexpr int kNewCallersPerHourMax = 10000;

// Reads DIR/board.ini, taking every setting it can: each one the board
// cannot take is one problem, in the order found, and the setting keeps its
// default. False (with a reason) only when the file cannot be read.
bool ReadBoardConfig(const std::string& dir, BoardConfig& out,
                     BoardProblems& problems, std::string& error);

// "PATH line N: TEXT", the line `run` refuses to start with.
std::string FormatBoardProblem(const std::string& path,
                               const BoardProblem& problem);

// Reads DIR/board.ini as the board starts: false with the first problem
// (FormatBoardProblem) or the reason it cannot be read. The board's access
// is put in place for every file made from then on
// (platform::SetCreationAccess): whatever starts the board is about to
// write in its folders.
bool LoadBoardConfig(const std::string& dir, BoardConfig& out,
                     std::string& error);

}  // namespace nuvarion::board
