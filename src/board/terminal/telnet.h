// The telnet protocol (RFC 854, 856, 857, 858) as the board speaks it on a
// caller's connection: the board echoes and suppresses go-ahead, the caller's
// side is asked to suppress go-ahead too and to tell its window size (NAWS,
// RFC 1073); binary transmission is taken either way (and asked for while a
// file goes out); everything else is refused.
//
// TelnetDecoder is pure: bytes from the line go in, the caller's data bytes
// and the board's protocol answers come out. It keeps no buffer of its own
// beyond a few state bytes, whatever it is fed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace nuvarion::board {

namespace telnet {
inline constexpr uint8_t kSe = 240, kSb = 250, kWill = 251, kWont = 252,
                         kDo = 253, kDont = 254, kIac = 255;
inline constexpr uint8_t kOptBinary = 0, kOptEcho = 1, kOptSga = 3,
                         kOptNaws = 31;
}  // namespace telnet

class TelnetDecoder {
 public:
  TelnetDecoder();

  // What the board sends when the connection opens: WILL ECHO, WILL SGA,
  // DO SGA, DO NAWS. The decoder then takes the caller's agreement as an
  // answer, not as a new request.
  std::string Greeting();

  // Feeds bytes from the line. Appends the caller's data to `data`: IAC IAC
  // becomes one 0xFF byte; commands, negotiations and subnegotiations are
  // removed; CR LF and CR NUL become a single CR. Appends to `reply` the
  // answers the board owes the other side.
  void Feed(std::string_view in, std::string& data, std::string& reply);

  // While another program has the line (a file transfer), a CR LF is two
  // data bytes as sent; only CR NUL stands for a lone CR, and in binary
  // mode from the caller's side not even that: every byte is data.
  void set_keep_line_ends(bool keep) { keep_line_ends_ = keep; }

  // The caller's window height as NAWS last told it; 0 when never told.
  int window_rows() const { return window_rows_; }
  // Binary transmission both ways for a file transfer: the requests to
  // send for each side that is not binary yet. binary_pending() is true
  // until the other side has answered them; EndBinary() returns the
  // requests that turn off again what StartBinary() turned on.
  std::string StartBinary();
  bool binary_pending() const;
  std::string EndBinary();

  // Whether an option is on for the board's side or the caller's side.
  bool local_enabled(uint8_t option) const { return local_[option].on; }
  bool remote_enabled(uint8_t option) const { return remote_[option].on; }

 private:
  enum class State { kData, kIac, kVerb, kSub, kSubIac };
  struct Option {
    bool on = false;
    bool asked = false;  // we asked and wait for the answer
  };
  void Negotiate(uint8_t verb, uint8_t option, std::string& reply);
  void TakeSubByte(uint8_t b);

  State state_ = State::kData;
  uint8_t verb_ = 0;
  bool after_cr_ = false;
  bool keep_line_ends_ = false;
  // The subnegotiation being read: its option and up to four data bytes.
  uint8_t sub_[5] = {};
  int sub_size_ = 0;
  int window_rows_ = 0;
  bool started_local_binary_ = false, started_remote_binary_ = false;
  Option local_[256];
  Option remote_[256];
};

// Prepares the board's output for a telnet line: 0xFF is doubled and, unless
// the board's side is in binary mode, a CR that does not start a CR LF pair
// is sent as CR NUL.
std::string TelnetEscape(std::string_view out, bool binary = false);

}  // namespace nuvarion::board
