#include "board/terminal/telnet_line.h"

namespace nuvarion::board {

std::string TelnetLine::Greeting() {
  return telnet_ ? decoder_.Greeting() : std::string();
}

std::string TelnetLine::Escape(std::string_view out) const {
  if (!telnet_) return std::string(out);
  return TelnetEscape(out, decoder_.local_enabled(telnet::kOptBinary));
}

void TelnetLine::Feed(std::string_view in, std::string& data,
                      std::string& reply) {
  if (telnet_) {
    decoder_.Feed(in, data, reply);
  } else {
    data.append(in);
  }
}

void TelnetLine::StartProgram() {
  if (telnet_) decoder_.set_keep_line_ends(true);
}

void TelnetLine::EndProgram() { decoder_.set_keep_line_ends(false); }

}  // namespace nuvarion::board
