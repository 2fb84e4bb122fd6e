#include "board/terminal/line_io.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

#include "board/terminal/ansi_output.h"
#include "board/common/cp437.h"
#include "board/terminal/keys.h"
#include "board/terminal/line_editor.h"

namespace nuvarion::board {
namespace {

// The keys a line makes; the line end is its Enter, so a CR inside it is
// no key here.
std::vector<Key> LineKeys(std::string_view typed, bool cp437) {
  KeyDecoder decoder(cp437);
  std::vector<Key> keys;
  for (char c : typed) decoder.Feed(static_cast<uint8_t>(c), keys);
  std::erase_if(keys, [](const Key& k) { return k.kind == KeyKind::kEnter; });
  return keys;
}

}  // namespace

std::string CleanAnswer(std::string_view typed, int max_length, int mode,
                        bool cp437) {
  LineEditor editor(max_length, mode);
  std::string echo;
  for (const Key& k : LineKeys(typed, cp437)) {
    editor.Apply(k, echo);
    echo.clear();
  }
  return editor.text();
}

bool YesNoAnswer(std::string_view typed, bool default_yes, bool cp437) {
  for (const Key& k : LineKeys(typed, cp437)) {
    if (k.kind != KeyKind::kChar) continue;
    if (k.ch == 'y' || k.ch == 'Y') return true;
    if (k.ch == 'n' || k.ch == 'N') return false;
  }
  return default_yes;
}

LineIo::LineIo(int in_fd, int out_fd, Options options)
    : in_fd_(in_fd), out_fd_(out_fd), options_(options) {}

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
    ReadLine();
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

std::string LineIo::ReadLine() {
  Flush();
  for (;;) {
    size_t nl = buffer_.find('\n');
    if (nl != std::string::npos) {
      std::string line = buffer_.substr(0, nl);
      buffer_.erase(0, nl + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return line;
    }
    if (eof_) {
      if (buffer_.empty()) throw CallerGone{"caller hung up (end of input)"};
      std::string line;
      line.swap(buffer_);
      return line;
    }
    if (options_.idle_seconds > 0) {
      pollfd p{in_fd_, POLLIN, 0};
      const int timeout_ms = options_.idle_seconds > INT_MAX / 1000
                                 ? INT_MAX
                                 : options_.idle_seconds * 1000;
      int r = ::poll(&p, 1, timeout_ms);
      if (r == 0) throw CallerGone{"inactivity limit reached"};
      if (r < 0 && errno == EINTR) continue;
    }
    char buf[4096];
    ssize_t n = ::read(in_fd_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      eof_ = true;
      continue;
    }
    buffer_.append(buf, static_cast<size_t>(n));
  }
}

std::string LineIo::ReadField(int max_length, int mode) {
  std::string answer = CleanAnswer(ReadLine(), max_length, mode, options_.cp437);
  if (!options_.raw) Send("\r\n");
  return answer;
}

bool LineIo::AskYesNo(bool default_yes) {
  const bool yes = YesNoAnswer(ReadLine(), default_yes, options_.cp437);
  if (!options_.raw) Send(yes ? "Yes\r\n" : "No\r\n");
  return yes;
}

}  // namespace nuvarion::board
