#include "board/terminal/program_relay.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/env.h"

namespace nuvarion::board {
namespace {

TerminalLine::TimePoint Now() { return platform::CurrentEnv().Monotonic(); }

// The other side of the line is gone: a closed terminal, a shut-down
// connection.
bool LineHungUp(short revents) {
  return (revents & (POLLHUP | POLLRDHUP | POLLERR | POLLNVAL)) != 0;
}

// How long a program's output waits for a telnet client to answer the
// requests for binary transmission. Clients answer at once; one that
// answers no negotiation at all gets the transfer without binary mode.
constexpr std::chrono::milliseconds kBinaryAnswerWait{2000};

bool Retry(ssize_t n) { return n < 0 && (errno == EINTR || errno == EAGAIN); }

}  // namespace

RelayEnd ProgramRelay::Relay(int to_program, int from_program,
                             const RelayOptions& options) {
  line_.Flush();
  struct Restore {
    TelnetLine& telnet;
    ~Restore() { telnet.EndProgram(); }
  } restore{line_.telnet()};
  Run run(to_program, from_program, options);
  Begin(run);
  char buf[16384];
  for (;;) {
    line_.CheckSignal();
    const TimePoint now = Now();
    UpdateHold(run, now);
    if (!run.answered && now >= run.answer_by)
      return Finish(run, RelayEnd::kUnanswered);
    if (Round(run, now, buf, sizeof buf) == Next::kProgramDone)
      return Finish(run, RelayEnd::kProgramDone);
  }
}

void ProgramRelay::Begin(Run& run) {
  TelnetLine& telnet = line_.telnet();
  telnet.StartProgram();
  run.binary = telnet.telnet() && run.options.binary;
  if (run.binary) {
    line_.SendRaw(telnet.StartBinary());
    run.holding = telnet.binary_pending();
    run.hold_until = Now() + kBinaryAnswerWait;
  }
  run.answered = !run.options.answered;
  if (!run.holding) StartAnswerClock(run);
}

RelayEnd ProgramRelay::Finish(Run& run, RelayEnd end) {
  if (run.binary) line_.SendRaw(line_.telnet().EndBinary());
  return end;
}

void ProgramRelay::StartAnswerClock(Run& run) {
  if (!run.answered) run.answer_by = Now() + run.options.answer_within;
}

void ProgramRelay::UpdateHold(Run& run, TimePoint now) {
  if (run.holding &&
      (!line_.telnet().binary_pending() || now >= run.hold_until)) {
    run.holding = false;
    StartAnswerClock(run);
  }
}

bool ProgramRelay::PollFailed(int result) {
  if (result >= 0) return false;
  if (errno == EINTR) return true;
  line_.Gone(std::string("connection lost: ") + std::strerror(errno));
}

ProgramRelay::Next ProgramRelay::Round(Run& run, TimePoint now, char* buf,
                                       size_t size) {
  const TimePoint wake = run.holding ? run.hold_until : run.answer_by;
  int timeout = -1;
  if (wake != TimePoint::max()) {
    timeout = static_cast<int>(std::max<long long>(
        0, std::chrono::ceil<std::chrono::milliseconds>(wake - now).count()));
  }
  const bool idle = run.to_send.empty();
  pollfd p[4] = {{run.holding ? -1 : run.from_program, POLLIN, 0},
                 {line_.in_fd(),
                  static_cast<short>(idle ? POLLIN | POLLRDHUP : POLLRDHUP), 0},
                 {idle ? -1 : run.to_program, POLLOUT, 0},
                 {line_.guard().wake_fd(), POLLIN, 0}};
  if (PollFailed(platform::CurrentEnv().Poll(p, 4, timeout)))
    return Next::kNextRound;
  line_.CheckSignal();
  if (p[0].revents != 0) {
    const Next next = FromProgram(run, buf, size);
    if (next != Next::kGoOn) return next;
  }
  if (!run.to_send.empty() && LineHungUp(p[1].revents))
    line_.Gone("caller hung up");
  if (run.to_send.empty() && p[1].revents != 0) {
    if (FromCaller(run, buf, size) != Next::kGoOn) return Next::kNextRound;
  }
  if (p[2].revents != 0) return ToProgram(run);
  return Next::kGoOn;
}

ProgramRelay::Next ProgramRelay::FromProgram(Run& run, char* buf, size_t size) {
  const ssize_t n = ::read(run.from_program, buf, size);
  if (Retry(n)) return Next::kNextRound;
  if (n <= 0) return Next::kProgramDone;
  line_.SendRaw(
      line_.telnet().Escape(std::string_view(buf, static_cast<size_t>(n))));
  return Next::kGoOn;
}

ProgramRelay::Next ProgramRelay::FromCaller(Run& run, char* buf, size_t size) {
  const ssize_t n = ::read(line_.in_fd(), buf, size);
  if (Retry(n)) return Next::kNextRound;
  // Whoever runs the program ends it.
  if (n == 0 || (n < 0 && errno == EIO)) line_.Gone("caller hung up");
  if (n < 0)
    line_.Gone(std::string("connection lost: ") + std::strerror(errno));
  std::string reply;
  line_.telnet().Feed(std::string_view(buf, static_cast<size_t>(n)),
                      run.to_send, reply);
  if (!reply.empty()) line_.SendRaw(reply);
  if (!run.answered) run.answered = run.options.answered(run.to_send);
  return Next::kGoOn;
}

ProgramRelay::Next ProgramRelay::ToProgram(Run& run) {
  const ssize_t n =
      ::write(run.to_program, run.to_send.data(), run.to_send.size());
  if (Retry(n)) return Next::kNextRound;
  if (n < 0) {
    run.to_send.clear();  // the program no longer reads
    return Next::kNextRound;
  }
  run.to_send.erase(0, static_cast<size_t>(n));
  return Next::kGoOn;
}

// The program reads the line itself; the board only listens for the
// hang-up. POLLRDHUP and POLLHUP never consume the caller's bytes, so the
// program still gets all of them: a terminal reports POLLHUP once its other
// side is closed, a socket POLLRDHUP once the caller's side shut down.
void ProgramRelay::Watch(int program_done) {
  line_.Flush();
  for (;;) {
    line_.CheckSignal();
    pollfd p[3] = {{program_done, POLLIN, 0},
                   {line_.in_fd(), POLLRDHUP, 0},
                   {line_.guard().wake_fd(), POLLIN, 0}};
    if (PollFailed(platform::CurrentEnv().Poll(p, 3, -1))) continue;
    line_.CheckSignal();
    // The hang-up first: the same hang-up may have ended the program (a
    // terminal's SIGHUP), and then the run must not go on either.
    if (LineHungUp(p[1].revents)) line_.Gone("caller hung up");
    if (p[0].revents != 0) return;
  }
}

}  // namespace nuvarion::board
