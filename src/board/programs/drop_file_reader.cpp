#include "board/programs/drop_file_reader.h"

#include <optional>
#include <vector>

#include "board/programs/drop_file_layout.h"
#include "platform/file.h"
#include "platform/number.h"

namespace nuvarion::board {
namespace {

namespace l = drop_layout;

// A drop file is a few hundred bytes; anything this large is not one.
constexpr size_t kMaxDropFile = 64 * 1024;
// The longest name a caller's record holds.
constexpr size_t kMaxName = 35;

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
    s.remove_suffix(1);
  return s;
}

std::vector<std::string> SplitLines(std::string_view text) {
  if (const size_t eof = text.find('\x1A'); eof != std::string_view::npos)
    text = text.substr(0, eof);
  std::vector<std::string> lines;
  while (!text.empty()) {
    const size_t lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    if (lf == std::string_view::npos) break;
    text.remove_prefix(lf + 1);
  }
  return lines;
}

std::optional<long> Number(std::string_view s, long low, long high) {
  const std::optional<long long> n =
      platform::ParseNumber(Trimmed(s), low, high);
  if (!n) return std::nullopt;
  return static_cast<long>(*n);
}

// "COM0" to "COM99", with the colon DOOR.SYS gives it.
bool IsComPort(std::string_view s, bool colon) {
  s = Trimmed(s);
  if (s.size() < 4 || (s[0] != 'C' && s[0] != 'c') ||
      (s[1] != 'O' && s[1] != 'o') || (s[2] != 'M' && s[2] != 'm'))
    return false;
  s.remove_prefix(3);
  if (colon) {
    if (s.empty() || s.back() != ':') return false;
    s.remove_suffix(1);
  }
  return Number(s, 0, 99).has_value();
}

std::string Quote(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) {
      static const char kHex[] = "0123456789ABCDEF";
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Reads the fields of one file, each failure naming its line.
class Fields {
 public:
  Fields(DropFileKind kind, std::vector<std::string> lines)
      : kind_(kind), lines_(std::move(lines)) {}

  bool Has(int number) const {
    return static_cast<size_t>(number) <= lines_.size();
  }
  const std::string& error() const { return error_; }

  // The line's text; a missing line is an error.
  std::optional<std::string_view> Text(int number, const char* what) {
    if (!Has(number)) {
      Fail(number, what,
           "is missing (the file has " + std::to_string(lines_.size()) +
               (lines_.size() == 1 ? " line)" : " lines)"));
      return std::nullopt;
    }
    return Trimmed(lines_[static_cast<size_t>(number - 1)]);
  }

  std::optional<long> Integer(int number, const char* what, long low,
                              long high) {
    const auto text = Text(number, what);
    if (!text) return std::nullopt;
    const auto n = Number(*text, low, high);
    if (!n) {
      Fail(number, what,
           Quote(*text) + " is not a number from " + std::to_string(low) +
               " to " + std::to_string(high));
    }
    return n;
  }

  // A name as a caller's record can hold it.
  bool Name(int number, const char* what, std::string_view name) {
    for (char c : name) {
      const auto b = static_cast<unsigned char>(c);
      if (b < 0x20 || b == 0x7F) {
        Fail(number, what, Quote(name) + " holds a control character");
        return false;
      }
    }
    if (name.size() > kMaxName) {
      Fail(number, what,
           Quote(name) + " is longer than " + std::to_string(kMaxName) +
               " characters");
      return false;
    }
    return true;
  }

  void Fail(int number, const char* what, const std::string& why) {
    if (!error_.empty()) return;
    error_ = std::string(DropFileKindName(kind_)) + " line " +
             std::to_string(number) + " (" + what + ")" +
             (why.rfind("is ", 0) == 0 ? " " : ": ") + why;
  }

 private:
  DropFileKind kind_;
  std::vector<std::string> lines_;
  std::string error_;
};

bool ParseDoor32(Fields& f, DoorCaller& out) {
  const auto type = f.Integer(l::kDoor32CommType, "comm type", 0, 2);
  if (!type) return false;
  if (*type == 2) {
    const auto fd =
        f.Integer(l::kDoor32CommHandle, "socket handle", 0, 1 << 20);
    if (!fd) return false;
    out.telnet_socket = true;
    out.socket_fd = static_cast<int>(*fd);
  }
  const auto real = f.Text(l::kDoor32RealName, "real name");
  const auto alias = f.Text(l::kDoor32Alias, "handle");
  const auto level = f.Integer(l::kDoor32Level, "security level", 0, 32767);
  const auto minutes =
      f.Integer(l::kDoor32MinutesLeft, "minutes left", 0, 99999);
  if (!real || !alias || !level || !minutes) return false;
  if (!f.Name(l::kDoor32RealName, "real name", *real) ||
      !f.Name(l::kDoor32Alias, "handle", *alias))
    return false;
  if (alias->empty() && real->empty()) {
    f.Fail(l::kDoor32Alias, "handle", "is empty, and so is the real name");
    return false;
  }
  out.real_name = *real;
  out.name = alias->empty() ? *real : *alias;
  out.level = static_cast<int>(*level);
  out.minutes_left = static_cast<int>(*minutes);
  // A file that stops short of the emulation gets the terminal that shows
  // every host's output: plain text.
  if (f.Has(l::kDoor32Emulation)) {
    const auto emulation = f.Integer(l::kDoor32Emulation, "emulation", 0, 4);
    if (!emulation) return false;
    out.ansi = *emulation != 0;  // Avatar, RIP and the rest draw ANSI too
  }
  if (f.Has(l::kDoor32Node)) {
    const auto node = f.Integer(l::kDoor32Node, "node", 1, 999);
    if (!node) return false;
    out.node = static_cast<int>(*node);
  }
  return true;
}

bool ParseDoorSys(Fields& f, DoorCaller& out) {
  const auto node = f.Integer(l::kDoorSysNode, "node", 1, 999);
  if (!node) return false;
  const auto name = f.Text(l::kDoorSysFullName, "the caller's name");
  if (!name || !f.Name(l::kDoorSysFullName, "the caller's name", *name))
    return false;
  if (name->empty()) {
    f.Fail(l::kDoorSysFullName, "the caller's name", "is empty");
    return false;
  }
  const auto level = f.Integer(l::kDoorSysLevel, "security level", 0, 32767);
  const auto minutes =
      f.Integer(l::kDoorSysMinutesLeft, "minutes left", 0, 99999);
  const auto graphics = f.Text(l::kDoorSysGraphics, "graphics");
  if (!level || !minutes || !graphics) return false;
  std::string g(*graphics);
  for (char& c : g) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  if (g != "GR" && g != "NG" && g != "7E" && g != "RIP") {
    f.Fail(l::kDoorSysGraphics, "graphics",
           Quote(*graphics) + " is not GR, NG, 7E or RIP");
    return false;
  }
  out.node = static_cast<int>(*node);
  out.name = out.real_name = *name;
  out.level = static_cast<int>(*level);
  out.minutes_left = static_cast<int>(*minutes);
  out.ansi = g == "GR" || g == "RIP";
  return true;
}

bool ParseDorinfo(Fields& f, DoorCaller& out) {
  const auto first = f.Text(l::kDorinfoFirstName, "the caller's first name");
  const auto last = f.Text(l::kDorinfoLastName, "the caller's last name");
  const auto graphics = f.Integer(l::kDorinfoGraphics, "graphics", 0, 9);
  const auto level = f.Integer(l::kDorinfoLevel, "security level", 0, 32767);
  const auto minutes =
      f.Integer(l::kDorinfoMinutesLeft, "minutes left", 0, 99999);
  if (!first || !last || !graphics || !level || !minutes) return false;
  if (first->empty()) {
    f.Fail(l::kDorinfoFirstName, "the caller's first name", "is empty");
    return false;
  }
  // Hosts write a one-word name with an empty or "NLN" last name.
  std::string name(*first);
  if (!last->empty() && *last != "NLN") {
    name += ' ';
    name += *last;
  }
  if (!f.Name(l::kDorinfoFirstName, "the caller's name", name)) return false;
  out.name = out.real_name = name;
  out.ansi = *graphics != 0;
  out.level = static_cast<int>(*level);
  out.minutes_left = static_cast<int>(*minutes);
  return true;
}

}  // namespace

const char* DropFileKindName(DropFileKind kind) {
  switch (kind) {
    case DropFileKind::kDoor32Sys:
      return "DOOR32.SYS";
    case DropFileKind::kDoorSys:
      return "DOOR.SYS";
    case DropFileKind::kDorinfo:
      return "DORINFO1.DEF";
  }
  return "drop file";
}

bool ParseDropFile(std::string_view text, DoorCaller& out, std::string& error) {
  std::vector<std::string> lines = SplitLines(text);
  out = DoorCaller();
  if (lines.empty()) {
    error = "the drop file is empty";
    return false;
  }
  const std::string_view first = Trimmed(lines[0]);
  if (IsComPort(first, true)) {
    out.kind = DropFileKind::kDoorSys;
  } else if (!first.empty() &&
             first.find_first_not_of("0123456789") == std::string_view::npos) {
    out.kind = DropFileKind::kDoor32Sys;
  } else if (lines.size() >= static_cast<size_t>(l::kDorinfoComPort) &&
             IsComPort(lines[l::kDorinfoComPort - 1], false)) {
    out.kind = DropFileKind::kDorinfo;
  } else {
    error = "not a DOOR32.SYS, DOOR.SYS or DORINFO1.DEF: line 1 is " +
            Quote(first) +
            ", neither a comm type (DOOR32.SYS) nor a comm port (DOOR.SYS), "
            "and line 4 is no "
            "comm port (DORINFO1.DEF)";
    return false;
  }
  Fields fields(out.kind, std::move(lines));
  bool ok = false;
  switch (out.kind) {
    case DropFileKind::kDoor32Sys:
      ok = ParseDoor32(fields, out);
      break;
    case DropFileKind::kDoorSys:
      ok = ParseDoorSys(fields, out);
      break;
    case DropFileKind::kDorinfo:
      ok = ParseDorinfo(fields, out);
      break;
  }
  if (!ok) error = fields.error();
  return ok;
}

bool ReadDropFile(const std::string& path, DoorCaller& out,
                  std::string& error) {
  platform::FileError e;
  platform::File file = platform::OpenForReading(path, e);
  if (!file.is_open()) {
    error = e.text;
    return false;
  }
  std::string text;
  char buf[4096];
  for (;;) {
    const ssize_t n = platform::ReadSome(file, buf, sizeof buf, e);
    if (n < 0) {
      error = e.text;
      return false;
    }
    if (n == 0) break;
    text.append(buf, static_cast<size_t>(n));
    if (text.size() > kMaxDropFile) {
      error = "drop file " + path + " is larger than 64 KiB: not a drop file";
      return false;
    }
  }
  if (!ParseDropFile(text, out, error)) {
    error = "drop file " + path + ": " + error;
    return false;
  }
  return true;
}

}  // namespace nuvarion::board
