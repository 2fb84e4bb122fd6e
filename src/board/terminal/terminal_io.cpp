#include "board/terminal/terminal_io.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "board/terminal/ansi_output.h"
#include "board/common/cp437.h"
#include "board/terminal/line_editor.h"
#include "platform/line_ends.h"

namespace nuvarion::board {
namespace {

std::string SignalReason(int sig) { return EndSignalReason(sig); }

std::string IdleReason(std::chrono::milliseconds idle) {
  const auto ms = idle.count();
  return "inactivity limit reached (" +
         (ms % 1000 == 0 ? std::to_string(ms / 1000) + " seconds"
                         : std::to_string(ms) + " ms") +
         " without input)";
}

// The other side of the line is gone: a closed terminal, a shut-down
// connection.
bool LineHungUp(short revents) {
  return (revents & (POLLHUP | POLLRDHUP | POLLERR | POLLNVAL)) != 0;
}

}  // namespace

TerminalIo::TerminalIo(int in_fd, int out_fd, Options options)
    : in_fd_(in_fd),
      out_fd_(out_fd),
      options_(options),
      guard_(options.telnet ? -1 : in_fd),
      decoder_(options.cp437) {
  if (options_.telnet) pending_ = telnet_.Greeting();
}

TerminalIo::~TerminalIo() {
  // Leave the caller's terminal in its normal colours; best effort, never
  // waiting on a line that does not take it.
  if (gone_) return;
  pending_ += "\x1b[0m";
  pollfd p{out_fd_, POLLOUT, 0};
  if (::poll(&p, 1, 0) == 1 && (p.revents & POLLOUT)) {
    [[maybe_unused]] ssize_t n = ::write(out_fd_, pending_.data(), pending_.size());
  }
}

void TerminalIo::Gone(std::string reason) {
  gone_ = true;
  throw CallerGone{std::move(reason)};
}

TerminalIo::Clock::time_point TerminalIo::IdleDeadline(
    Clock::time_point from) const {
  if (options_.idle.count() <= 0) return Clock::time_point::max();
  return from + options_.idle;
}

void TerminalIo::Wait(int fd, short events, Clock::time_point deadline) {
  const bool limited = deadline != Clock::time_point::max();
  for (;;) {
    if (int sig = TerminalGuard::signal()) Gone(SignalReason(sig));
    int timeout = -1;
    if (limited) {
      auto left = std::chrono::ceil<std::chrono::milliseconds>(
          deadline - Clock::now());
      // A limit of weeks does not fit poll()'s int; wait in pieces.
      timeout = static_cast<int>(
          std::clamp<long long>(left.count(), 0, 24LL * 3600 * 1000));
    }
    pollfd p[2] = {{fd, events, 0}, {guard_.wake_fd(), POLLIN, 0}};
    int r = ::poll(p, 2, timeout);
    if (r < 0) {
      if (errno == EINTR) continue;
      Gone(std::string("connection lost: ") + std::strerror(errno));
    }
    if (int sig = TerminalGuard::signal()) Gone(SignalReason(sig));
    if (r == 0 && limited && Clock::now() >= deadline) {
      Gone(IdleReason(options_.idle));
    }
    if (p[0].revents != 0) return;  // ready, or an error the call will report
  }
}

void TerminalIo::Flush() {
  std::string out;
  out.swap(pending_);
  SendRaw(out);
}

void TerminalIo::SendRaw(std::string_view bytes) {
  while (!bytes.empty()) {
    // A line that takes no output for the inactivity limit is as good as
    // gone.
    Wait(out_fd_, POLLOUT, IdleDeadline(Clock::now()));
    ssize_t n = ::write(out_fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      Gone("connection lost while writing");
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

// The copy spinner alone sends two bytes for every character of the
// report: collected, they go out in a few writes instead of thousands.
void TerminalIo::Send(std::string_view bytes) {
  if (options_.telnet) {
    pending_ += TelnetEscape(bytes);
  } else {
    pending_.append(bytes);
  }
  if (pending_.size() >= 8192) Flush();
}

// One beep per burst of keys is enough: a paste into a full field must not
// make the terminal ring a thousand times, nor send a byte for every byte
// it receives.
void TerminalIo::Echo(const std::string& cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (char c : cp437) {
    if (c == '\a') {
      if (beeped_) continue;
      beeped_ = true;
    }
    out += c;
  }
  if (out.empty()) return;
  Send(options_.cp437 ? out : Cp437ToUtf8(out));
}

void TerminalIo::ReadMore() {
  Flush();
  Wait(in_fd_, POLLIN, IdleDeadline(idle_from_));
  TakeInput();
}

std::string TerminalIo::GoneWhileWaiting() {
  try {
    if (int sig = TerminalGuard::signal()) Gone(SignalReason(sig));
    if (Clock::now() >= IdleDeadline(idle_from_)) Gone(IdleReason(options_.idle));
    // Keys typed meanwhile are kept, up to a bound; past it the line is
    // not looked at again until they are read.
    pollfd p{in_fd_, POLLIN, 0};
    if (keys_.size() < 4096 && ::poll(&p, 1, 0) == 1) TakeInput();
  } catch (const CallerGone& gone) {
    return gone.reason;
  }
  return "";
}

void TerminalIo::TakeInput() {
  char buf[4096];
  ssize_t n = ::read(in_fd_, buf, sizeof buf);
  if (n < 0) {
    if (errno == EINTR || errno == EAGAIN) return;
    // A terminal whose line has hung up reports EIO.
    if (errno == EIO) Gone("caller hung up");
    Gone(std::string("connection lost: ") + std::strerror(errno));
  }
  if (n == 0) Gone("caller hung up");
  beeped_ = false;
  std::string_view in(buf, static_cast<size_t>(n));
  std::string data, reply;
  if (options_.telnet) {
    telnet_.Feed(in, data, reply);
    pending_ += reply;
    in = data;
  }
  if (!in.empty()) idle_from_ = Clock::now();
  std::vector<Key> keys;
  for (char c : in) decoder_.Feed(static_cast<uint8_t>(c), keys);
  keys_.insert(keys_.end(), keys.begin(), keys.end());
}

Key TerminalIo::NextKey() {
  if (int sig = TerminalGuard::signal()) Gone(SignalReason(sig));
  if (keys_.empty()) idle_from_ = Clock::now();
  while (keys_.empty()) ReadMore();
  Key k = keys_.front();
  keys_.pop_front();
  return k;
}

void TerminalIo::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const size_t wait = bytes.find(kCodeWaitEnter);
    std::string out;
    TranslateForAnsi(bytes.substr(0, wait), options_.cp437, out);
    Send(out);
    if (wait == std::string_view::npos) break;
    while (NextKey().kind != KeyKind::kEnter) {
    }
    bytes.remove_prefix(wait + 1);
  }
}

void TerminalIo::WriteScreen(std::string_view cp437) {
  // Output processing is off in raw mode: a screen saved with bare line
  // feeds still needs its carriage returns.
  const std::string text = platform::CrLfLineEnds(cp437);
  Send(options_.cp437 ? text : Cp437ToUtf8(text));
}

std::string TerminalIo::ReadField(int max_length, int mode) {
  LineEditor editor(max_length, mode);
  return Edit(editor);
}

std::string TerminalIo::ReadSecret(int max_length) {
  LineEditor editor(max_length, kModeAny, '*');
  return Edit(editor);
}

std::string TerminalIo::Edit(LineEditor& editor) {
  for (;;) {
    // Keys that arrived together (a paste) are echoed together.
    std::string echo;
    bool done = editor.Apply(NextKey(), echo);
    while (!done && !keys_.empty()) done = editor.Apply(NextKey(), echo);
    Echo(echo);
    if (done) break;
  }
  Send("\r\n");
  Flush();
  return editor.text();
}

bool TerminalIo::AskYesNo(bool default_yes) {
  bool yes = default_yes;
  for (;;) {
    const Key k = NextKey();
    if (k.kind == KeyKind::kEnter) break;
    if (k.kind == KeyKind::kChar && (k.ch == 'y' || k.ch == 'Y' ||
                                     k.ch == 'n' || k.ch == 'N')) {
      yes = k.ch == 'y' || k.ch == 'Y';
      // Many callers press Enter after the letter out of habit; when it came
      // with the letter it belongs to this answer, not to the next field.
      if (!keys_.empty() && keys_.front().kind == KeyKind::kEnter)
        keys_.pop_front();
      break;
    }
    Echo("\a");
  }
  Send(yes ? "Yes\r\n" : "No\r\n");
  Flush();
  return yes;
}

// A program on a telnet line: its output goes out telnet-escaped, the
// caller's bytes come in with the telnet commands taken out, until the
// program closes its output. The program keeps its own timeouts (sz gives
// up on a silent receiver), so the inactivity limit does not apply here.
// The line is watched all the while, also when the program takes no input:
// a caller who hangs up is noticed at once, not when the program ends.
void TerminalIo::RelayProgram(int to_program, int from_program) {
  Flush();
  telnet_.set_keep_line_ends(true);
  struct Restore {
    TelnetDecoder& t;
    ~Restore() { t.set_keep_line_ends(false); }
  } restore{telnet_};
  std::string to_send;  // caller's bytes not yet taken by the program
  char buf[16384];
  for (;;) {
    if (int sig = TerminalGuard::signal()) Gone(SignalReason(sig));
    pollfd p[4] = {{from_program, POLLIN, 0},
                   {in_fd_, static_cast<short>(to_send.empty() ? POLLIN | POLLRDHUP
                                                               : POLLRDHUP), 0},
                   {to_send.empty() ? -1 : to_program, POLLOUT, 0},
                   {guard_.wake_fd(), POLLIN, 0}};
    if (::poll(p, 4, -1) < 0) {
      if (errno == EINTR) continue;
      Gone(std::string("connection lost: ") + std::strerror(errno));
    }
    if (int sig = TerminalGuard::signal()) Gone(SignalReason(sig));
    if (p[0].revents != 0) {
      ssize_t n = ::read(from_program, buf, sizeof buf);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) break;  // the program is done with the line
      SendRaw(TelnetEscape(std::string_view(buf, static_cast<size_t>(n))));
    }
    if (!to_send.empty() && LineHungUp(p[1].revents)) Gone("caller hung up");
    if (to_send.empty() && p[1].revents != 0) {
      ssize_t n = ::read(in_fd_, buf, sizeof buf);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      // Whoever runs the program ends it.
      if (n == 0 || (n < 0 && errno == EIO)) Gone("caller hung up");
      if (n < 0) Gone(std::string("connection lost: ") + std::strerror(errno));
      std::string reply;
      telnet_.Feed(std::string_view(buf, static_cast<size_t>(n)), to_send, reply);
      if (!reply.empty()) SendRaw(reply);
    }
    if (p[2].revents != 0) {
      ssize_t n = ::write(to_program, to_send.data(), to_send.size());
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n < 0) {
        to_send.clear();  // the program no longer reads
        continue;
      }
      to_send.erase(0, static_cast<size_t>(n));
    }
  }
}

// The program reads the line itself; the board only listens for the
// hang-up. POLLRDHUP and POLLHUP never consume the caller's bytes, so the
// program still gets all of them: a terminal reports POLLHUP once its other
// side is closed, a socket POLLRDHUP once the caller's side shut down.
void TerminalIo::WatchProgram(int program_done) {
  Flush();
  for (;;) {
    if (int sig = TerminalGuard::signal()) Gone(SignalReason(sig));
    pollfd p[3] = {{program_done, POLLIN, 0},
                   {in_fd_, POLLRDHUP, 0},
                   {guard_.wake_fd(), POLLIN, 0}};
    if (::poll(p, 3, -1) < 0) {
      if (errno == EINTR) continue;
      Gone(std::string("connection lost: ") + std::strerror(errno));
    }
    if (int sig = TerminalGuard::signal()) Gone(SignalReason(sig));
    // The hang-up first: the same hang-up may have ended the program (a
    // terminal's SIGHUP), and then the run must not go on either.
    if (LineHungUp(p[1].revents)) Gone("caller hung up");
    if (p[0].revents != 0) return;
  }
}

void TerminalIo::Suspend() {
  Flush();
  guard_.Suspend();
}

void TerminalIo::Resume() {
  guard_.Resume();
  decoder_.Reset();
}

}  // namespace nuvarion::board
