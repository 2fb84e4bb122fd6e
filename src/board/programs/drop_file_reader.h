// Reads the drop file another board wrote before starting Nuvarion as its
// door: DOOR32.SYS, DOOR.SYS or DORINFO1.DEF, told apart by what the file
// holds, never by its name (hosts on Linux write lower-case names, or a name
// of the sysop's choosing):
//   DOOR32.SYS    line 1 is a number, the comm type (0, 1 or 2);
//   DOOR.SYS      line 1 is a comm port, "COM0:" to "COMn:";
//   DORINFO1.DEF  line 4 is a comm port, "COM0" to "COMn" (line 1 the
//                 board's name).
// Lines end in CR LF or LF alone; a Ctrl-Z ends the text; lines after the
// last one the board needs may be missing, and extra lines are ignored.
// Texts stay code page 437, as the host wrote them.
#pragma once

#include <string>
#include <string_view>

namespace nuvarion::board {

enum class DropFileKind { kDoor32Sys, kDoorSys, kDorinfo };

// "DOOR32.SYS", "DOOR.SYS", "DORINFO1.DEF".
const char* DropFileKindName(DropFileKind kind);

struct DoorCaller {
  DropFileKind kind = DropFileKind::kDoor32Sys;
  std::string name;       // the name the caller goes by on the host: the
                          // handle when the file has one, else the real name
  std::string real_name;  // as the file gives it ("" when it gives none)
  int node = 0;           // 0: the file names no node (DORINFO1.DEF, or a
                          // short DOOR32.SYS)
  int level = 0;          // the host's security level
  int minutes_left = 0;   // what the host grants this call
  bool ansi = false;      // false: a plain ASCII terminal
  // DOOR32.SYS comm type 2: the caller's telnet connection is the inherited
  // descriptor `socket_fd`; otherwise the caller is on standard I/O.
  bool telnet_socket = false;
  int socket_fd = -1;
};

// Parses the text of a drop file. False with the reason in `error`, naming
// the format and the line: `DOOR32.SYS line 11 (node): "x" is not a number`.
bool ParseDropFile(std::string_view text, DoorCaller& out, std::string& error);

// Reads and parses the file at `path` (a regular file of at most 64 KiB).
// False with one line naming the file in `error`.
bool ReadDropFile(const std::string& path, DoorCaller& out, std::string& error);

}  // namespace nuvarion::board
