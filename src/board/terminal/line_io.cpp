#include "board/terminal/line_io.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

#include "board/common/cp437.h"
#include "board/terminal/ansi_output.h"
#include "board/terminal/keys.h"
#include "board/terminal/line_editor.h"
#include "board/texts/caller_texts.h"
#include "platform/env.h"

namespace nuvarion::board {
namespace {

// A line typed into a field, byte by byte: the keys it makes (its line end
// is its Enter, so a CR inside it is no key here) edit the field as they
// would on a terminal.
class FieldLine {
 public:
  FieldLine(int max_length, int mode, bool cp437)
      : decoder_(cp437), editor_(max_length, mode) {}
  void Feed(std::string_view bytes) {
    for (char c : bytes) {
      decoder_.Feed(static_cast<uint8_t>(c), keys_);
      for (const Key& k : keys_) {
        if (k.kind == KeyKind::kEnter) continue;
        editor_.Apply(k, echo_);
        echo_.clear();
      }
      keys_.clear();
    }
  }
  const std::string& text() const { return editor_.text(); }

 private:
  KeyDecoder decoder_;
  LineEditor editor_;
  std::vector<Key> keys_;
  std::string echo_;
};

// A yes/no line: the first yes or no key of the caller's language decides.
class YesNoLine {
 public:
  explicit YesNoLine(bool cp437) : decoder_(cp437) {}
  void Feed(std::string_view bytes) {
    for (char c : bytes) {
      if (decided_) return;
      decoder_.Feed(static_cast<uint8_t>(c), keys_);
      for (const Key& k : keys_) {
        if (k.kind != KeyKind::kChar || decided_) continue;
        const Catalogue& texts = CallerTexts();
        if (texts.IsYesKey(k.ch) || texts.IsNoKey(k.ch)) {
          decided_ = true;
          yes_ = texts.IsYesKey(k.ch);
        }
      }
      keys_.clear();
    }
  }
  bool Answer(bool default_yes) const { return decided_ ? yes_ : default_yes; }

 private:
  KeyDecoder decoder_;
  std::vector<Key> keys_;
  bool decided_ = false;
  bool yes_ = false;
};

}  // namespace

std::string CleanAnswer(std::string_view typed, int max_length, int mode,
                        bool cp437) {
  FieldLine line(max_length, mode, cp437);
  line.Feed(typed);
  return line.text();
}

bool YesNoAnswer(std::string_view typed, bool default_yes, bool cp437) {
  YesNoLine line(cp437);
  line.Feed(typed);
  return line.Answer(default_yes);
}

LineIo::LineIo(int in_fd, int out_fd, Options options)
    : in_fd_(in_fd),
      out_fd_(out_fd),
      options_(options),
      last_input_(platform::CurrentEnv().Monotonic()) {
  platform::FileInfo info;
  connection_ = platform::CurrentEnv().StatHandle(in_fd, info) == 0 &&
                info.kind == platform::FileKind::kSocket;
}

LineIo::~LineIo() = default;

void LineIo::EndOnSignals() {
  if (!guard_) guard_ = std::make_unique<TerminalGuard>(-1);
}

// Output is collected and written in large pieces: the copy spinner alone
// sends two bytes for every character of the report.
void LineIo::Send(std::string_view bytes) {
  pending_output_.append(bytes);
  if (pending_output_.size() >= 8192) Flush();
}

void LineIo::Flush() {
  std::string_view bytes = pending_output_;
  while (!bytes.empty()) {
    ssize_t n = ::write(out_fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      pending_output_.clear();
      throw CallerGone{"connection lost while writing"};
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  pending_output_.clear();
}

void LineIo::Write(std::string_view bytes) {
  // A wait for Enter may sit anywhere in the text: show what comes before
  // it, wait, then go on.
  while (!bytes.empty()) {
    size_t wait = bytes.find(kCodeWaitEnter);
    std::string_view part = bytes.substr(0, wait);
    if (options_.raw) {
      Send(wait == std::string_view::npos ? part : bytes.substr(0, wait + 1));
    } else {
      std::string out;
      TranslateForAnsi(part, options_.cp437, out);
      Send(out);
    }
    if (wait == std::string_view::npos) break;
    ReadLine([](std::string_view) {});
    bytes.remove_prefix(wait + 1);
  }
}

void LineIo::WriteScreen(std::string_view cp437) {
  if (options_.raw) return;
  if (options_.cp437) {
    Send(cp437);
  } else {
    Send(Cp437ToUtf8(cp437));
  }
}

void LineIo::ReadLine(const std::function<void(std::string_view)>& sink) {
  Flush();
  bool begun = false;
  bool held_cr = false;  // a CR right before the line end is no part of it
  for (;;) {
    if (pos_ < buffer_.size()) {
      begun = true;
      std::string_view rest(buffer_);
      rest.remove_prefix(pos_);
      const size_t nl = rest.find('\n');
      std::string_view piece = rest.substr(0, nl);
      pos_ += piece.size() + (nl == std::string_view::npos ? 0 : 1);
      if (!piece.empty()) {
        if (held_cr) sink("\r");
        held_cr = piece.back() == '\r';
        if (held_cr) piece.remove_suffix(1);
        sink(piece);
      }
      if (nl != std::string_view::npos) return;
      continue;
    }
    if (eof_) {
      if (!begun) throw CallerGone{"caller hung up (end of input)"};
      return;
    }
    Fill();
  }
}

void LineIo::Fill() {
  buffer_.clear();
  pos_ = 0;
  for (;;) {
    if (int sig = TerminalGuard::signal())
      throw CallerGone{EndSignalReason(sig)};
    if (options_.idle_seconds > 0 || guard_) {
      pollfd p[2] = {{in_fd_, POLLIN, 0},
                     {guard_ ? guard_->wake_fd() : -1, POLLIN, 0}};
      const int timeout_ms = options_.idle_seconds <= 0 ? -1
                             : options_.idle_seconds > INT_MAX / 1000
                                 ? INT_MAX
                                 : options_.idle_seconds * 1000;
      const int r = platform::CurrentEnv().Poll(p, 2, timeout_ms);
      if (r == 0) throw CallerGone{"inactivity limit reached"};
      if (r < 0 && errno == EINTR) continue;
      if (r > 0 && p[0].revents == 0) continue;  // the signal pipe: see above
    }
    char buf[4096];
    const ssize_t n = ::read(in_fd_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      eof_ = true;
      return;
    }
    buffer_.assign(buf, static_cast<size_t>(n));
    last_input_ = platform::CurrentEnv().Monotonic();
    return;
  }
}

std::string LineIo::GoneWhileWaiting() {
  if (int sig = TerminalGuard::signal()) return EndSignalReason(sig);
  if (options_.idle_seconds > 0 &&
      platform::CurrentEnv().Monotonic() - last_input_ >=
          std::chrono::seconds(options_.idle_seconds)) {
    return "inactivity limit reached";
  }
  // Only an empty buffer takes more, so a wait holds one read at most.
  if (!eof_ && pos_ >= buffer_.size()) {
    pollfd p{in_fd_, POLLIN, 0};
    if (platform::CurrentEnv().Poll(&p, 1, 0) == 1) {
      buffer_.clear();
      pos_ = 0;
      char buf[4096];
      const ssize_t n = ::read(in_fd_, buf, sizeof buf);
      if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
        eof_ = true;
      } else if (n > 0) {
        buffer_.assign(buf, static_cast<size_t>(n));
        last_input_ = platform::CurrentEnv().Monotonic();
      }
    }
  }
  // On a connection the end of input is the caller hanging up. A script's
  // pipe or file simply has nothing more to type: its run waits for the
  // lock like any other (the wait has its deadline), so what it posts
  // reaches the base when another node only held the lock a while.
  if (connection_ && eof_ && pos_ >= buffer_.size())
    return "caller hung up (end of input)";
  return "";
}

std::string LineIo::ReadField(int max_length, int mode) {
  FieldLine line(max_length, mode, options_.cp437);
  ReadLine([&line](std::string_view piece) { line.Feed(piece); });
  if (!options_.raw) Send("\r\n");
  return line.text();
}

std::string LineIo::ReadSecret(int max_length) {
  termios saved{};
  const bool tty = ::tcgetattr(in_fd_, &saved) == 0;
  if (tty) {
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(in_fd_, TCSANOW, &quiet);
  }
  struct Restore {
    int fd;
    bool tty;
    const termios& saved;
    ~Restore() {
      if (tty) ::tcsetattr(fd, TCSANOW, &saved);
    }
  } restore{in_fd_, tty, saved};
  FieldLine line(max_length, kModeAny, options_.cp437);
  ReadLine([&line](std::string_view piece) { line.Feed(piece); });
  if (!options_.raw) Send("\r\n");
  return line.text();
}

bool LineIo::AskYesNo(bool default_yes) {
  YesNoLine line(options_.cp437);
  ReadLine([&line](std::string_view piece) { line.Feed(piece); });
  const bool yes = line.Answer(default_yes);
  if (!options_.raw) {
    const std::string_view answer =
        CallerTexts().Get(yes ? TextId::kYes : TextId::kNo);
    Send(options_.cp437 ? std::string(answer) : Cp437ToUtf8(answer));
    Send("\r\n");
  }
  return yes;
}

}  // namespace nuvarion::board
