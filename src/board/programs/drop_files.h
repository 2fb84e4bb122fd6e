// The drop files door programs read to learn who called: DOOR.SYS (the GAP
// layout, 31 lines) and DOOR32.SYS (revision 1, 11 lines), written into the
// node's directory before a companion module runs and removed after it.
// Text is code page 437 with CR LF line ends, one field a line.
#pragma once

#include <string>

namespace nuvarion::board {

struct DropFileCaller {
  std::string name;  // code page 437, as the record holds it
  std::string city;  // "calling from"
  std::string home_phone, data_phone;
  int record_number = 1;  // 1-based, in the user base
  int level = 0;
  long calls = 0;
  std::string last_call;  // mm/dd/yy
  std::string expiry;     // mm/dd/yy, "00/00/00" when none
};

struct DropFileLine {
  int node = 1;
  // The door speaks to the caller on its standard streams, which the board
  // hands over (relayed on telnet): "local" to the drop files.
  bool ansi = true;  // ANSI emulation, else plain ASCII
  int rows = 24;     // the caller's screen height
  int minutes_left = 0;
  std::string host_name;  // the board's software name and version
};

std::string DoorSysText(const DropFileCaller& caller, const DropFileLine& line);
std::string Door32SysText(const DropFileCaller& caller,
                          const DropFileLine& line);

// The names the files have in the node directory.
inline constexpr const char* kDoorSysName = "DOOR.SYS";
inline constexpr const char* kDoor32SysName = "DOOR32.SYS";

// Writes both files into `dir` (ending with '/'), each replaced whole.
// False with a reason when one cannot be written; then neither is left.
bool WriteDropFiles(const std::string& dir, const DropFileCaller& caller,
                    const DropFileLine& line, std::string& error);
// Removes them again; a file already gone is no error.
void RemoveDropFiles(const std::string& dir);

}  // namespace nuvarion::board
