// The telnet side of one caller's line: the negotiation state of the
// connection (telnet.h speaks the protocol), and what it makes of the bytes
// each way. On a line that is no telnet connection (a terminal, ssh) every
// call passes the bytes as they are and sends nothing of its own.
//
// Contract: TelnetLine never reads or writes the line; it returns the bytes
// to send (Greeting, the answers from Feed, the binary requests) and the
// caller sends them in order. It keeps only the decoder's few state bytes.
#pragma once

#include <string>
#include <string_view>

#include "board/terminal/telnet.h"

namespace nuvarion::board {

class TelnetLine {
 public:
  explicit TelnetLine(bool telnet) : telnet_(telnet) {}

  bool telnet() const { return telnet_; }

  // The board's opening negotiation; "" on a line without telnet.
  std::string Greeting();

  // The board's output as the line carries it: telnet-escaped, in binary
  // mode when the board's side has it on.
  std::string Escape(std::string_view out) const;

  // The caller's bytes `in` appended to `data` with the telnet commands
  // taken out, the board's answers to them appended to `reply`.
  void Feed(std::string_view in, std::string& data, std::string& reply);

  // The caller's window height as the client told it; 0 when never told
  // (and always on a line without telnet).
  int window_rows() const { return decoder_.window_rows(); }

  // While another program has the line, its line ends pass as sent
  // (TelnetDecoder::set_keep_line_ends); off again by EndProgram.
  void StartProgram();
  void EndProgram();

  // Binary transmission both ways for a file transfer; see TelnetDecoder.
  std::string StartBinary() { return decoder_.StartBinary(); }
  bool binary_pending() const { return decoder_.binary_pending(); }
  std::string EndBinary() { return decoder_.EndBinary(); }

 private:
  bool telnet_;
  TelnetDecoder decoder_;
};

}  // namespace nuvarion::board
