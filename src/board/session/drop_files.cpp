#include "board/session/drop_files.h"

#include <unistd.h>

#include <initializer_list>

#include "platform/file.h"

namespace nuvarion::board {
namespace {

std::string Lines(std::initializer_list<std::string> fields) {
  std::string text;
  for (const std::string& f : fields) text += f + "\r\n";
  return text;
}

std::string N(long v) { return std::to_string(v); }

// The board's line is handed to the door as its standard streams; a door
// that wants a baud rate for its time estimates gets a fast one.
constexpr const char* kBaud = "115200";

}  // namespace

std::string DoorSysText(const DropFileCaller& c, const DropFileLine& l) {
  return Lines({
      "COM0:",                   // 1 comm port: local
      kBaud,                     // 2 baud rate
      "8",                       // 3 data bits
      N(l.node),                 // 4 node
      kBaud,                     // 5 DTE rate
      "Y", "N", "Y", "Y",        // 6-9 screen, printer, page bell, alarm
      c.name,                    // 10 full name
      c.city,                    // 11 calling from
      c.home_phone,              // 12 home phone
      c.data_phone,              // 13 work/data phone
      "",                        // 14 password: never given out
      N(c.level),                // 15 security level
      N(c.calls),                // 16 total calls
      c.last_call,               // 17 last call
      N(60L * l.minutes_left),   // 18 seconds left
      N(l.minutes_left),         // 19 minutes left
      l.ansi ? "GR" : "NG",      // 20 graphics
      N(l.rows),                 // 21 page length
      "N",                       // 22 expert mode
      "1",                       // 23 conferences
      "1",                       // 24 conference the door was started from
      c.expiry,                  // 25 expiry date
      N(c.record_number),        // 26 record number
      "Z",                       // 27 default protocol: ZMODEM
      "0", "0",                  // 28, 29 uploads, downloads
      "0",                       // 30 kilobytes downloaded today
      "0",                       // 31 daily limit in kilobytes: none
  });
}

std::string Door32SysText(const DropFileCaller& c, const DropFileLine& l) {
  return Lines({
      "0",                  // 1 comm type: local (the door's standard streams)
      "0",                  // 2 comm handle
      kBaud,                // 3 baud rate
      l.host_name,          // 4 host software
      N(c.record_number),   // 5 record number
      c.name,               // 6 real name
      c.name,               // 7 handle: the board knows callers by one name
      N(c.level),           // 8 security level
      N(l.minutes_left),    // 9 minutes left
      l.ansi ? "1" : "0",   // 10 emulation
      N(l.node),            // 11 node
  });
}

bool WriteDropFiles(const std::string& dir, const DropFileCaller& caller,
                    const DropFileLine& line, std::string& error) {
  platform::FileError e;
  if (!platform::ReplaceFile(dir + kDoorSysName, DoorSysText(caller, line), e) ||
      !platform::ReplaceFile(dir + kDoor32SysName, Door32SysText(caller, line),
                             e)) {
    RemoveDropFiles(dir);
    error = e.text;
    return false;
  }
  return true;
}

void RemoveDropFiles(const std::string& dir) {
  for (const char* name : {kDoorSysName, kDoor32SysName}) {
    ::unlink((dir + name).c_str());
  }
}

}  // namespace nuvarion::board
