#include "board/terminal/terminal_line.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/env.h"

namespace nuvarion::board {
namespace {

TerminalLine::TimePoint Now() { return platform::CurrentEnv().Monotonic(); }

// Output is collected up to this much before it is written: the copy
// spinner alone sends two bytes for every character of the report.
constexpr size_t kOutputBatch = 8192;

}  // namespace

TerminalLine::TerminalLine(int in_fd, int out_fd, const Options& options)
    : in_fd_(in_fd),
      out_fd_(out_fd),
      plain_(options.plain),
      guard_(options.telnet ? -1 : in_fd, options.interrupt_key),
      telnet_(options.telnet),
      timers_(options.idle, options.time_limit),
      pending_(telnet_.Greeting()) {}

TerminalLine::~TerminalLine() {
  // Leave the caller's terminal in its normal colours; best effort, never
  // waiting on a line that does not take it.
  if (gone_) return;
  if (!plain_) pending_ += "\x1b[0m";
  pollfd p{out_fd_, POLLOUT, 0};
  if (platform::CurrentEnv().Poll(&p, 1, 0) == 1 && (p.revents & POLLOUT)) {
    [[maybe_unused]] ssize_t n =
        ::write(out_fd_, pending_.data(), pending_.size());
  }
}

void TerminalLine::Gone(std::string reason) {
  gone_ = true;
  throw CallerGone{std::move(reason)};
}

void TerminalLine::CheckSignal() {
  if (int sig = TerminalGuard::signal()) Gone(EndSignalReason(sig));
}

void TerminalLine::CheckTimeLimit() {
  std::string reason = timers_.TimeUpReason();
  if (reason.empty()) return;
  if (!said_time_up_) {
    // The caller's goodbye, written only as far as the line takes it now:
    // the time is up, nothing waits any more.
    said_time_up_ = true;
    Send(CallTimers::TimeUpText());
    pollfd p{out_fd_, POLLOUT, 0};
    if (platform::CurrentEnv().Poll(&p, 1, 0) == 1 && (p.revents & POLLOUT)) {
      [[maybe_unused]] ssize_t n =
          ::write(out_fd_, pending_.data(), pending_.size());
    }
    pending_.clear();
  }
  Gone(std::move(reason));
}

std::string TerminalLine::WithoutEscapes(std::string_view bytes) {
  enum { kText, kEscape, kControlSequence };
  std::string out;
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    switch (escape_state_) {
      case kText:
        if (c == 0x1b) {
          escape_state_ = kEscape;
        } else {
          out += ch;
        }
        break;
      case kEscape:
        escape_state_ = c == '[' ? kControlSequence : kText;
        break;
      default:
        if (c >= 0x40 && c <= 0x7E) escape_state_ = kText;
        break;
    }
  }
  return out;
}

void TerminalLine::Send(std::string_view bytes) {
  std::string plain;
  if (plain_) {
    plain = WithoutEscapes(bytes);
    bytes = plain;
  }
  if (telnet_.telnet()) {
    pending_ += telnet_.Escape(bytes);
  } else {
    pending_.append(bytes);
  }
  if (pending_.size() >= kOutputBatch) Flush();
}

void TerminalLine::Flush() {
  std::string out;
  out.swap(pending_);
  SendRaw(out);
}

void TerminalLine::SendRaw(std::string_view bytes) {
  while (!bytes.empty()) {
    // A line that takes no output for the inactivity limit is as good as
    // gone.
    Wait(out_fd_, POLLOUT, timers_.IdleDeadline(Now()));
    ssize_t n = ::write(out_fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      Gone("connection lost while writing");
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

// One beep per burst of keys is enough: a paste into a full field must not
// make the terminal ring a thousand times.
bool TerminalLine::TakeBeep() {
  if (beeped_) return false;
  beeped_ = true;
  return true;
}

int TerminalLine::PollOnce(int fd, short events, TimePoint until, bool& ready) {
  int timeout = -1;
  if (until != TimePoint::max()) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Now());
    // A limit of weeks does not fit poll()'s int; wait in pieces.
    timeout = static_cast<int>(
        std::clamp<long long>(left.count(), 0, 24LL * 3600 * 1000));
  }
  pollfd p[2] = {{fd, events, 0}, {guard_.wake_fd(), POLLIN, 0}};
  const int r = platform::CurrentEnv().Poll(p, 2, timeout);
  ready = p[0].revents != 0;  // ready, or an error the call will report
  return r;
}

bool TerminalLine::WaitUntil(int fd, short events, TimePoint deadline) {
  const TimePoint until = std::min(deadline, timers_.time_up());
  const bool limited = until != TimePoint::max();
  for (;;) {
    CheckSignal();
    CheckTimeLimit();
    bool ready = false;
    const int r = PollOnce(fd, events, until, ready);
    if (r < 0) {
      if (errno == EINTR) continue;
      Gone(std::string("connection lost: ") + std::strerror(errno));
    }
    CheckSignal();
    if (r == 0) CheckTimeLimit();
    // Checked even when the line is ready: bytes that never stop coming
    // (a flood faster than the board reads) must not hold a deadline off.
    if (limited && Now() >= deadline) return false;
    if (ready) return true;
  }
}

void TerminalLine::Wait(int fd, short events, TimePoint deadline) {
  if (!WaitUntil(fd, events, deadline)) Gone(timers_.IdleReason());
}

bool TerminalLine::InputWaiting() {
  pollfd p{in_fd_, POLLIN, 0};
  return platform::CurrentEnv().Poll(&p, 1, 0) == 1;
}

std::string TerminalLine::ReadInput() {
  char buf[4096];
  ssize_t n = ::read(in_fd_, buf, sizeof buf);
  if (n < 0) {
    if (errno == EINTR || errno == EAGAIN) return "";
    // A terminal whose line has hung up reports EIO.
    if (errno == EIO) Gone("caller hung up");
    Gone(std::string("connection lost: ") + std::strerror(errno));
  }
  if (n == 0) Gone("caller hung up");
  beeped_ = false;
  std::string data, reply;
  telnet_.Feed(std::string_view(buf, static_cast<size_t>(n)), data, reply);
  pending_ += reply;
  return data;
}

int TerminalLine::ScreenRows() const {
  int rows = 0;
  if (telnet_.telnet()) {
    rows = telnet_.window_rows();
  } else {
    winsize ws{};
    if (::ioctl(out_fd_, TIOCGWINSZ, &ws) == 0) rows = ws.ws_row;
  }
  return rows > 1 ? rows : 24;
}

}  // namespace nuvarion::board
