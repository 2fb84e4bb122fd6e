#include "board/terminal/logon.h"

#include "host/records.h"

namespace nuvarion::board {
namespace {

constexpr int kNameMax = static_cast<int>(host::UserRecord::kNameWidth) - 1;

// Names that would make messages to the caller public or look like the
// board's own.
constexpr std::string_view kReserved[] = {"All", "Sysop"};

bool Printable(std::string_view name) {
  for (char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F || c == 0xFF) return false;
  }
  return true;
}

}  // namespace

std::string TidyName(std::string_view typed) {
  std::string name;
  for (char c : typed) {
    if (c == ' ' || c == '\t') {
      if (!name.empty() && name.back() != ' ') name += ' ';
    } else {
      name += c;
    }
  }
  if (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

std::string RefusedName(const std::string& name, const UserBase& users,
                        std::string_view sysop_name, std::string& error) {
  if (name.empty()) return "Please type a name.";
  if (!Printable(name)) return "A name may hold printable characters only.";
  if (name.size() > static_cast<size_t>(kNameMax))
    return "That name is too long.";
  const std::string sysop = TidyName(sysop_name);
  for (std::string_view reserved : kReserved) {
    if (SameName(name, reserved)) return "That name is taken.";
  }
  if (!sysop.empty() && SameName(name, sysop)) return "That name is taken.";
  host::UserRecord there;
  if (users.Find(name, there, error)) return "That name is taken. Please choose another one.";
  if (!error.empty()) return "The user list cannot be read.";
  return "";
}

bool AskNewCallerName(CallerIo& io, const UserBase& users,
                      std::string_view sysop_name, std::string& name,
                      std::string& reason) {
  io.Write("\x0C\x03New caller logon\x07\n\nPlease type the name you want "
           "to be known by on this board.\n");
  for (int attempt = 1; attempt <= kLogonTries; ++attempt) {
    io.Write("\n\x07Your name: \x06");
    name = TidyName(io.ReadField(kNameMax, kModeAny));
    std::string error;
    const std::string refused = RefusedName(name, users, sysop_name, error);
    if (!error.empty()) {
      io.Write("\n\x01The board cannot take new callers now.\x07\n");
      reason = "logon stopped: " + error;
      return false;
    }
    if (refused.empty()) return true;
    io.Write("\x01" + refused + "\x07\n");
  }
  io.Write("\n\x01No name could be accepted. Goodbye.\x07\n");
  reason = "logon refused after " + std::to_string(kLogonTries) + " names";
  name.clear();
  return false;
}

}  // namespace nuvarion::board
