#include "board/programs/drop_files.h"

#include <utility>
#include <vector>

#include "board/programs/drop_file_layout.h"
#include "platform/file.h"
#include "platform/file_names.h"

namespace nuvarion::board {
namespace {

namespace l = drop_layout;

// The file's lines, each put at its number from the layout.
class Lines {
 public:
  explicit Lines(int count) : lines_(static_cast<size_t>(count)) {}
  void Set(int number, std::string text) {
    lines_.at(static_cast<size_t>(number - 1)) = std::move(text);
  }
  std::string Text() const {
    std::string text;
    for (const std::string& f : lines_) text += f + "\r\n";
    return text;
  }

 private:
  std::vector<std::string> lines_;
};

std::string N(long v) { return std::to_string(v); }

// The board's line is handed to the door as its standard streams; a door
// that wants a baud rate for its time estimates gets a fast one.
constexpr const char* kBaud = "115200";

}  // namespace

std::string DoorSysText(const DropFileCaller& c, const DropFileLine& d) {
  Lines f(l::kDoorSysLines);
  f.Set(l::kDoorSysComPort, "COM0:");  // local: the door's standard streams
  f.Set(l::kDoorSysBaud, kBaud);
  f.Set(l::kDoorSysDataBits, "8");
  f.Set(l::kDoorSysNode, N(d.node));
  f.Set(l::kDoorSysDteRate, kBaud);
  const char* yes_no[4] = {"Y", "N", "Y", "Y"};  // screen, printer, bell, alarm
  for (int i = 0; i < 4; ++i) f.Set(l::kDoorSysScreen + i, yes_no[i]);
  f.Set(l::kDoorSysFullName, c.name);
  f.Set(l::kDoorSysCity, c.city);
  f.Set(l::kDoorSysHomePhone, c.home_phone);
  f.Set(l::kDoorSysDataPhone, c.data_phone);
  f.Set(l::kDoorSysPassword, "");  // never given out
  f.Set(l::kDoorSysLevel, N(c.level));
  f.Set(l::kDoorSysCalls, N(c.calls));
  f.Set(l::kDoorSysLastCall, c.last_call);
  f.Set(l::kDoorSysSecondsLeft, N(60L * d.minutes_left));
  f.Set(l::kDoorSysMinutesLeft, N(d.minutes_left));
  f.Set(l::kDoorSysGraphics, d.ansi ? "GR" : "NG");
  f.Set(l::kDoorSysPageLength, N(d.rows));
  f.Set(l::kDoorSysExpert, "N");
  f.Set(l::kDoorSysConferences, "1");
  f.Set(l::kDoorSysConference, "1");  // the one the door was started from
  f.Set(l::kDoorSysExpiry, c.expiry);
  f.Set(l::kDoorSysRecordNumber, N(c.record_number));
  f.Set(l::kDoorSysProtocol, "Z");  // ZMODEM
  f.Set(l::kDoorSysUploads, "0");
  f.Set(l::kDoorSysDownloads, "0");
  f.Set(l::kDoorSysKbToday, "0");
  f.Set(l::kDoorSysKbLimit, "0");  // none
  return f.Text();
}

std::string Door32SysText(const DropFileCaller& c, const DropFileLine& d) {
  Lines f(l::kDoor32Lines);
  f.Set(l::kDoor32CommType, "0");  // local: the door's standard streams
  f.Set(l::kDoor32CommHandle, "0");
  f.Set(l::kDoor32Baud, kBaud);
  f.Set(l::kDoor32Software, d.host_name);
  f.Set(l::kDoor32RecordNumber, N(c.record_number));
  f.Set(l::kDoor32RealName, c.name);
  f.Set(l::kDoor32Alias, c.name);  // the board knows callers by one name
  f.Set(l::kDoor32Level, N(c.level));
  f.Set(l::kDoor32MinutesLeft, N(d.minutes_left));
  f.Set(l::kDoor32Emulation, d.ansi ? "1" : "0");
  f.Set(l::kDoor32Node, N(d.node));
  return f.Text();
}

bool WriteDropFiles(const std::string& dir, const DropFileCaller& caller,
                    const DropFileLine& line, std::string& error) {
  platform::FileError e;
  if (!platform::ReplaceFile(dir + kDoorSysName, DoorSysText(caller, line),
                             e) ||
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
    platform::FileError ignored;  // a drop file not there is no fault
    platform::RemoveFile(dir + name, ignored);
  }
}

}  // namespace nuvarion::board
