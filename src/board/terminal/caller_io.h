// How the board talks to the caller. The module's bytes (code page 437 with
// the host's in-band codes) go in through Write; input comes back already
// checked: only printable characters ever reach an answer.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace nuvarion::board {

// In-band codes the module sends inside its texts.
inline constexpr char kCodeWaitEnter = 0x09;
inline constexpr char kCodeClearScreen = 0x0C;
inline constexpr char kCodeBackspace = 0x08;
// Bytes 0x01 to 0x07 select colours.

// Input modes of an input field.
enum InputMode : int {
  kModeAny = 0,         // any printable text
  kModeUpper = 1,       // all capitals
  kModeCapitalise = 2,  // first letter of every word capitalised
  kModeDigits = 3,      // digits only
  kModePhone = 4,       // digits, space, + - ( ) and /
};

// Thrown by a CallerIo when the caller is gone (end of input, hang-up,
// inactivity limit). The board ends the module as on a lost carrier.
struct CallerGone {
  std::string reason;  // for the system log, e.g. "caller hung up"
};

// How a line relays a program that needs the caller's side to answer (a
// file transfer): binary transmission on a line that has modes (telnet), and
// a limit for the caller's side to answer at all.
struct RelayOptions {
  bool binary = false;
  // Fed the caller's bytes in order as they reach the program; returns true
  // once they hold the answer awaited. Unset: nothing is awaited.
  std::function<bool(std::string_view)> answered;
  std::chrono::milliseconds answer_within{0};
};

enum class RelayEnd {
  kProgramDone,  // the program closed its output
  kUnanswered,   // no answer within the limit; the relay stopped there
};

class CallerIo {
 public:
  virtual ~CallerIo() = default;
  // Shows module bytes. A 0x09 byte waits for Enter (may throw CallerGone).
  virtual void Write(std::string_view bytes) = 0;
  // Shows the bytes of a screen file: code page 437 text with ANSI
  // sequences. In raw mode nothing of the board's own is shown.
  virtual void WriteScreen(std::string_view cp437) = 0;
  // Reads an answer of at most `max_length` printable characters under
  // `mode`. Throws CallerGone.
  virtual std::string ReadField(int max_length, int mode) = 0;
  // Reads a password field of at most `max_length` characters (any
  // printable text) that never shows what is typed: a terminal sees a '*'
  // for each character, a line nothing. Throws CallerGone.
  virtual std::string ReadSecret(int max_length) = 0;
  // Yes/no with Enter for the default. Throws CallerGone.
  virtual bool AskYesNo(bool default_yes) = 0;
  // ReadField with `start` in the field already, on a line a person edits:
  // Enter keeps it, a character typed first replaces it, the editing keys
  // change it. A line of scripted input reads its line as ReadField does.
  virtual std::string ReadFieldStartingWith(int max_length, int mode,
                                            const std::string& /*start*/) {
    return ReadField(max_length, mode);
  }
  // "Press any key" and a wait for one, on a line a person reads, before
  // the board drops the line (a terminal keeps the screen after a
  // disconnect, and the text would go unread). Nothing on other lines.
  virtual void PressAnyKey() {}
  // Looks at the line without waiting, for the board's own waits (a lock
  // another process holds): why the caller is gone (a hang-up, a
  // session-ending signal, the inactivity limit since the last input), or
  // "" while the caller is there. Input that arrives is kept for the next
  // read; what the caller sent before hanging up still counts as there.
  virtual std::string GoneWhileWaiting() { return ""; }
  // True when the caller is on a terminal or a connection that a transfer
  // program (sz) or a companion module can use as its standard streams.
  virtual bool IsInteractive() const = 0;
  // The caller's screen height in rows: what the terminal tells (its window
  // size, telnet NAWS), else 24.
  virtual int ScreenRows() const { return 24; }
  // Sends whatever output is still buffered. The board calls it before it
  // waits (a pause, a menu function) and at the end of the run.
  virtual void Flush() {}
  // Gives the terminal back in its normal state while another program runs
  // on it, and takes it again afterwards.
  virtual void Suspend() {}
  virtual void Resume() {}
  // A line that speaks a protocol of its own (telnet) cannot be handed to
  // another program as it is: the program gets pipes, and RelayProgram
  // carries its bytes to the caller and the caller's bytes to it, until the
  // program's output ends. May throw CallerGone.
  //
  // A line that can relay (CanRelayPrograms) relays also where it need not,
  // for a program run with RelayOptions, so that the board sees what the
  // caller sends; a terminal stays in the board's raw mode meanwhile. When
  // `options.answered` does not return true within `answer_within`,
  // RelayProgram stops and returns kUnanswered; whoever runs the program
  // ends it.
  virtual bool RelaysPrograms() const { return false; }
  virtual bool CanRelayPrograms() const { return RelaysPrograms(); }
  virtual RelayEnd RelayProgram(int /*to_program*/, int /*from_program*/,
                                const RelayOptions& /*options*/) {
    return RelayEnd::kProgramDone;
  }
  // Waits while a program runs for the caller, until `program_done` (a
  // pidfd) is readable. A line that can tell a hang-up (a terminal, a
  // connection) is watched meanwhile, and CallerGone thrown as soon as the
  // caller is gone; whoever runs the program then ends it. The caller's
  // bytes stay for the program.
  virtual void WatchProgram(int program_done);
};

// Applies an input mode to a character the caller typed; returns 0 when
// the mode refuses it.
char ApplyInputMode(char c, int mode, char previous);

}  // namespace nuvarion::board
