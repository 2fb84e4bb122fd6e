#include "board/terminal/terminal_io.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "board/common/cp437.h"
#include "board/terminal/ansi_output.h"
#include "board/terminal/code_page_probe.h"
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

// How long a program's output waits for a telnet client to answer the
// requests for binary transmission. Clients answer at once; one that
// answers no negotiation at all gets the transfer without binary mode.
constexpr std::chrono::milliseconds kBinaryAnswerWait{2000};

}  // namespace

TerminalIo::TerminalIo(int in_fd, int out_fd, Options options)
    : in_fd_(in_fd),
      out_fd_(out_fd),
      options_(options),
      guard_(options.telnet ? -1 : in_fd, options.interrupt_key),
      decoder_(options.cp437),
      code_page_known_(!options.detect_code_page) {
  if (options_.telnet) pending_ = telnet_.Greeting();
  if (options_.time_limit.count() > 0)
    time_up_ = Clock::now() + options_.time_limit;
}

void TerminalIo::CheckTimeLimit() {
  if (Clock::now() < time_up_) return;
  const auto minutes =
      std::chrono::ceil<std::chrono::minutes>(options_.time_limit).count();
  Gone("time limit reached (" + std::to_string(minutes) +
       (minutes == 1 ? " minute)" : " minutes)"));
}

std::string TerminalIo::WithoutEscapes(std::string_view bytes) {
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

TerminalIo::~TerminalIo() {
  // Leave the caller's terminal in its normal colours; best effort, never
  // waiting on a line that does not take it.
  if (gone_) return;
  if (!options_.plain) pending_ += "\x1b[0m";
  pollfd p{out_fd_, POLLOUT, 0};
  if (::poll(&p, 1, 0) == 1 && (p.revents & POLLOUT)) {
    [[maybe_unused]] ssize_t n =
        ::write(out_fd_, pending_.data(), pending_.size());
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

bool TerminalIo::WaitUntil(int fd, short events, Clock::time_point deadline) {
  return Wait(fd, events, deadline, false);
}

bool TerminalIo::Wait(int fd, short events, Clock::time_point deadline,
                      bool end_at_deadline) {
  const Clock::time_point until = std::min(deadline, time_up_);
  const bool limited = until != Clock::time_point::max();
  for (;;) {
    if (int sig = TerminalGuard::signal()) Gone(SignalReason(sig));
    CheckTimeLimit();
    int timeout = -1;
    if (limited) {
      auto left =
          std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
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
    if (r == 0) CheckTimeLimit();
    if (r == 0 && limited && Clock::now() >= deadline) {
      if (!end_at_deadline) return false;
      Gone(IdleReason(options_.idle));
    }
    if (p[0].revents != 0)
      return true;  // ready, or an error the call will report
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
  std::string plain;
  if (options_.plain) {
    plain = WithoutEscapes(bytes);
    bytes = plain;
  }
  if (options_.telnet) {
    pending_ += TelnetEscape(bytes, telnet_.local_enabled(telnet::kOptBinary));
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

// A minute before the limit, or at four fifths of a short one.
TerminalIo::Clock::time_point TerminalIo::WarningTime(
    Clock::time_point from) const {
  const auto before = std::min<std::chrono::milliseconds>(
      std::chrono::seconds(60), options_.idle / 5);
  return from + options_.idle - before;
}

void TerminalIo::WarnIdle(Clock::time_point deadline) {
  const auto left =
      std::chrono::ceil<std::chrono::seconds>(deadline - Clock::now());
  const long seconds = std::max<long>(1, static_cast<long>(left.count()));
  Send(
      "\r\n\a\x1b[0;1;31mYou have typed nothing for a while: this call ends "
      "in " +
      std::to_string(seconds) + (seconds == 1 ? " second" : " seconds") +
      " unless you press a key.\x1b[0;37m\r\n");
  Echo(waiting_prompt_);
  if (editing_ != nullptr) {
    // What the field shows: a password as its mask, never the text.
    Echo(editing_->shown() +
         std::string(editing_->text().size() - editing_->cursor(), '\b'));
  }
  Flush();
}

void TerminalIo::ReadMore() {
  Flush();
  const Clock::time_point deadline = IdleDeadline(idle_from_);
  if (deadline != Clock::time_point::max() && warned_for_ != idle_from_) {
    const Clock::time_point warn = WarningTime(idle_from_);
    if (Clock::now() < warn && !Wait(in_fd_, POLLIN, warn, false)) {
      warned_for_ = idle_from_;
      WarnIdle(deadline);
    }
  }
  Wait(in_fd_, POLLIN, deadline);
  TakeInput();
}

void TerminalIo::TakeWaitingInput() {
  pollfd p{in_fd_, POLLIN, 0};
  if (keys_.size() < 4096 && ::poll(&p, 1, 0) == 1) TakeInput();
}

int TerminalIo::ScreenRows() const {
  int rows = 0;
  if (options_.telnet) {
    rows = telnet_.window_rows();
  } else {
    winsize ws{};
    if (::ioctl(out_fd_, TIOCGWINSZ, &ws) == 0) rows = ws.ws_row;
  }
  return rows > 1 ? rows : 24;
}

std::string TerminalIo::GoneWhileWaiting() {
  try {
    if (int sig = TerminalGuard::signal()) Gone(SignalReason(sig));
    CheckTimeLimit();
    if (Clock::now() >= IdleDeadline(idle_from_))
      Gone(IdleReason(options_.idle));
    // Keys typed meanwhile are kept, up to a bound; past it the line is
    // not looked at again until they are read.
    TakeWaitingInput();
  } catch (const CallerGone& gone) {
    return gone.reason;
  }
  return "";
}

void TerminalIo::TakeInput() {
  const std::string in = ReadInput();
  std::vector<Key> keys;
  for (char c : in) decoder_.Feed(static_cast<uint8_t>(c), keys);
  keys_.insert(keys_.end(), keys.begin(), keys.end());
}

std::string TerminalIo::ReadInput() {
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
  std::string data(buf, static_cast<size_t>(n));
  if (options_.telnet) {
    std::string reply;
    data.clear();
    telnet_.Feed(std::string_view(buf, static_cast<size_t>(n)), data, reply);
    pending_ += reply;
  }
  if (!data.empty()) idle_from_ = Clock::now();
  return data;
}

void TerminalIo::KnowCodePage() {
  if (code_page_known_) return;
  code_page_known_ = true;
  FindCodePage();
}

// The reports are read here, before the key decoder sees the bytes: it
// would skip them as escape sequences.
void TerminalIo::FindCodePage() {
  Send(kCodePageProbe);
  CursorReports reports;
  const auto deadline = Clock::now() + options_.report_wait;
  while (reports.columns().size() < 2) {
    Flush();
    if (!WaitUntil(in_fd_, POLLIN, deadline)) break;
    reports.Feed(ReadInput());
  }
  const std::vector<int>& at = reports.columns();
  const TerminalCodePage found = at.size() >= 2
                                     ? CodePageFromColumns(at[0], at[1])
                                     : TerminalCodePage::kUnknown;
  std::string typed = reports.TakeRest();
  Send(kCodePageProbeErase);
  bool cp437 = found == TerminalCodePage::kCp437;
  // What was typed before the question showed is not its answer: only
  // what follows the answer is kept.
  if (found == TerminalCodePage::kUnknown) cp437 = AskCp437(typed);
  UseCodePage(cp437);
  std::vector<Key> keys;
  for (char c : typed) decoder_.Feed(static_cast<uint8_t>(c), keys);
  keys_.insert(keys_.end(), keys.begin(), keys.end());
}

bool TerminalIo::AskCp437(std::string& typed) {
  Send(CodePageQuestion());
  // Reports that come late are no keys either.
  CursorReports late;
  idle_from_ = Clock::now();
  for (;;) {
    Flush();
    Wait(in_fd_, POLLIN, IdleDeadline(idle_from_));
    late.Feed(ReadInput());
    const std::string in = late.TakeOther();
    size_t after = 0;
    const TerminalCodePage choice = CodePageAnswer(in, after);
    if (choice != TerminalCodePage::kUnknown) {
      typed = in.substr(after) + late.TakeRest();
      Send(choice == TerminalCodePage::kCp437 ? "2\r\n\r\n" : "1\r\n\r\n");
      return choice == TerminalCodePage::kCp437;
    }
    if (!in.empty()) Send("\a");
  }
}

void TerminalIo::UseCodePage(bool cp437) {
  options_.cp437 = cp437;
  decoder_ = KeyDecoder(cp437);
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
  KnowCodePage();
  // The last character shown; colour codes after it show nothing.
  for (size_t i = bytes.size(); i-- > 0;) {
    if (static_cast<unsigned char>(bytes[i]) >= 0x20) {
      last_shown_ = bytes[i];
      break;
    }
    if (bytes[i] == '\n') {
      last_shown_ = '\n';
      break;
    }
  }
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

void TerminalIo::WaitForKey(std::string_view prompt) {
  Send("\x1b[0;37m");
  waiting_prompt_ = prompt;
  Echo(waiting_prompt_);
  NextKey();
  // A plain terminal cannot erase to the end of the line: blanks do.
  if (options_.plain) {
    // Appended, not "\r" + …: g++ 12 warns falsely (-Wrestrict) at -O3.
    std::string blank(1, '\r');
    blank.append(waiting_prompt_.size(), ' ');
    blank += '\r';
    Send(blank);
  } else {
    Send("\r\x1b[K");
  }
  waiting_prompt_.clear();
}

void TerminalIo::WriteScreen(std::string_view cp437) {
  KnowCodePage();
  // Output processing is off in raw mode: a screen saved with bare line
  // feeds still needs its carriage returns.
  const std::string text = platform::CrLfLineEnds(cp437);
  // A telnet client tells its window size right after the greeting.
  TakeWaitingInput();
  // Lines as the file has them: ANSI art that moves the cursor about is
  // drawn as it is, one page per screen's height less the prompt's row.
  const int page = std::max(ScreenRows() - 1, 1);
  int lines = 0;
  for (size_t start = 0; start < text.size();) {
    const size_t lf = text.find('\n', start);
    const size_t end = lf == std::string::npos ? text.size() : lf + 1;
    if (lines == page) {
      WaitForKey("-- More --");
      lines = 0;
    }
    const std::string_view line(text.data() + start, end - start);
    Send(options_.cp437 ? std::string(line) : Cp437ToUtf8(line));
    ++lines;
    start = end;
  }
  if (!text.empty() && text.back() != '\n') Send("\r\n");
  WaitForKey("Press any key to continue...");
}

std::string TerminalIo::ReadField(int max_length, int mode) {
  KnowCodePage();
  LineEditor editor(max_length, mode);
  return Edit(editor);
}

std::string TerminalIo::ReadSecret(int max_length) {
  KnowCodePage();
  LineEditor editor(max_length, kModeAny, '*');
  return Edit(editor);
}

std::string TerminalIo::Edit(LineEditor& editor) {
  editing_ = &editor;
  struct Done {
    const LineEditor*& e;
    ~Done() { e = nullptr; }
  } done_editing{editing_};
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
  KnowCodePage();
  bool yes = default_yes;
  // The choices, the default in capitals, behind the module's question.
  if (last_shown_ != ' ' && last_shown_ != '\n') Send(" ");
  waiting_prompt_ = default_yes ? "[Y/n] " : "[y/N] ";
  Echo(waiting_prompt_);
  for (;;) {
    const Key k = NextKey();
    if (k.kind == KeyKind::kEnter) break;
    if (k.kind == KeyKind::kChar &&
        (k.ch == 'y' || k.ch == 'Y' || k.ch == 'n' || k.ch == 'N')) {
      yes = k.ch == 'y' || k.ch == 'Y';
      // Many callers press Enter after the letter out of habit; when it came
      // with the letter it belongs to this answer, not to the next field.
      if (!keys_.empty() && keys_.front().kind == KeyKind::kEnter)
        keys_.pop_front();
      break;
    }
    Echo("\a");
  }
  waiting_prompt_.clear();
  Send(yes ? "Yes\r\n" : "No\r\n");
  Flush();
  return yes;
}

// A program on the caller's line through the board: on telnet its output
// goes out telnet-escaped and the caller's bytes come in with the telnet
// commands taken out; on a terminal both pass as they are. Until the program
// closes its output. The program keeps its own timeouts (sz gives up on a
// silent receiver), so the inactivity limit does not apply here. The line is
// watched all the while, also when the program takes no input: a caller who
// hangs up is noticed at once, not when the program ends.
RelayEnd TerminalIo::RelayProgram(int to_program, int from_program,
                                  const RelayOptions& options) {
  Flush();
  const bool telnet = options_.telnet;
  const bool binary = telnet && options.binary;
  struct Restore {
    TerminalIo& io;
    ~Restore() {
      io.telnet_.set_keep_line_ends(false);
      io.decoder_.Reset();
    }
  } restore{*this};
  if (telnet) telnet_.set_keep_line_ends(true);
  // The program's first bytes wait for the caller's answers to the binary
  // requests, so that both ends agree on how each byte is sent.
  bool holding = false;
  Clock::time_point hold_until{};
  if (binary) {
    SendRaw(telnet_.StartBinary());
    holding = telnet_.binary_pending();
    hold_until = Clock::now() + kBinaryAnswerWait;
  }
  bool answered = !options.answered;
  Clock::time_point answer_by = Clock::time_point::max();
  auto start_answer_clock = [&] {
    if (!answered) answer_by = Clock::now() + options.answer_within;
  };
  if (!holding) start_answer_clock();
  auto finish = [&](RelayEnd end) {
    if (binary) SendRaw(telnet_.EndBinary());
    return end;
  };

  std::string to_send;  // caller's bytes not yet taken by the program
  char buf[16384];
  for (;;) {
    if (int sig = TerminalGuard::signal()) Gone(SignalReason(sig));
    const auto now = Clock::now();
    if (holding && (!telnet_.binary_pending() || now >= hold_until)) {
      holding = false;
      start_answer_clock();
    }
    if (!answered && now >= answer_by) return finish(RelayEnd::kUnanswered);
    const Clock::time_point wake = holding ? hold_until : answer_by;
    int timeout = -1;
    if (wake != Clock::time_point::max()) {
      timeout = static_cast<int>(std::max<long long>(
          0, std::chrono::ceil<std::chrono::milliseconds>(wake - now).count()));
    }
    pollfd p[4] = {
        {holding ? -1 : from_program, POLLIN, 0},
        {in_fd_,
         static_cast<short>(to_send.empty() ? POLLIN | POLLRDHUP : POLLRDHUP),
         0},
        {to_send.empty() ? -1 : to_program, POLLOUT, 0},
        {guard_.wake_fd(), POLLIN, 0}};
    if (::poll(p, 4, timeout) < 0) {
      if (errno == EINTR) continue;
      Gone(std::string("connection lost: ") + std::strerror(errno));
    }
    if (int sig = TerminalGuard::signal()) Gone(SignalReason(sig));
    if (p[0].revents != 0) {
      ssize_t n = ::read(from_program, buf, sizeof buf);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) return finish(RelayEnd::kProgramDone);
      const std::string_view out(buf, static_cast<size_t>(n));
      if (telnet) {
        SendRaw(TelnetEscape(out, telnet_.local_enabled(telnet::kOptBinary)));
      } else {
        SendRaw(out);
      }
    }
    if (!to_send.empty() && LineHungUp(p[1].revents)) Gone("caller hung up");
    if (to_send.empty() && p[1].revents != 0) {
      ssize_t n = ::read(in_fd_, buf, sizeof buf);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      // Whoever runs the program ends it.
      if (n == 0 || (n < 0 && errno == EIO)) Gone("caller hung up");
      if (n < 0) Gone(std::string("connection lost: ") + std::strerror(errno));
      const std::string_view in(buf, static_cast<size_t>(n));
      if (telnet) {
        std::string reply;
        telnet_.Feed(in, to_send, reply);
        if (!reply.empty()) SendRaw(reply);
      } else {
        to_send.assign(in);
      }
      if (!answered) answered = options.answered(to_send);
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
