#include "board/terminal/terminal_io.h"

#include <poll.h>

#include <vector>

#include "board/common/cp437.h"
#include "board/terminal/ansi_output.h"
#include "board/terminal/code_page_finder.h"
#include "board/terminal/pager.h"
#include "board/texts/caller_texts.h"
#include "platform/env.h"
#include "platform/line_ends.h"

namespace nuvarion::board {
namespace {

TerminalLine::Options LineOptions(const TerminalIo::Options& o) {
  TerminalLine::Options line;
  line.telnet = o.telnet;
  line.interrupt_key = o.interrupt_key;
  line.plain = o.plain;
  line.idle = o.idle;
  line.time_limit = o.time_limit;
  return line;
}

// Keys typed ahead beyond this many are left on the line until read.
constexpr size_t kKeysAhead = 4096;

}  // namespace

TerminalIo::TerminalIo(int in_fd, int out_fd, Options options)
    : options_(options),
      line_(in_fd, out_fd, LineOptions(options)),
      relay_(line_),
      decoder_(options.cp437),
      code_page_known_(!options.detect_code_page) {}

TerminalIo::~TerminalIo() = default;

void TerminalIo::Flush() { line_.Flush(); }

void TerminalIo::SendText(std::string_view cp437) {
  line_.Send(options_.cp437 ? std::string(cp437) : Cp437ToUtf8(cp437));
}

void TerminalIo::Echo(const std::string& cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (char c : cp437) {
    if (c == '\a' && !line_.TakeBeep()) continue;
    out += c;
  }
  if (!out.empty()) SendText(out);
}

void TerminalIo::WarnIdle(CallTimers::TimePoint deadline) {
  SendText(CallTimers::WarningText(deadline));
  Echo(waiting_prompt_);
  if (editing_ != nullptr) {
    // What the field shows: a password as its mask, never the text.
    Echo(editing_->shown() +
         std::string(editing_->text().size() - editing_->cursor(), '\b'));
  }
  line_.Flush();
}

void TerminalIo::WarnTime() {
  line_.Send(line_.timers().TimeWarningText());
  Echo(waiting_prompt_);
  if (editing_ != nullptr) {
    Echo(editing_->shown() +
         std::string(editing_->text().size() - editing_->cursor(), '\b'));
  }
  line_.Flush();
}

void TerminalIo::ReadMore() {
  line_.Flush();
  CallTimers& timers = line_.timers();
  const CallTimers::TimePoint deadline = timers.IdleDeadline();
  // The time limit's warnings come while the caller is waited for, so that
  // the prompt and the field can be shown again below them.
  for (;;) {
    const CallTimers::TimePoint time_warn = timers.TimeWarningDue();
    if (time_warn == CallTimers::TimePoint::max() ||
        time_warn > timers.WarningDue() || time_warn >= deadline)
      break;
    if (line_.WaitUntil(line_.in_fd(), POLLIN, time_warn)) break;
    timers.TimeWarned();
    WarnTime();
  }
  const CallTimers::TimePoint warn = timers.WarningDue();
  if (warn != CallTimers::TimePoint::max() &&
      platform::CurrentEnv().Monotonic() < warn &&
      !line_.WaitUntil(line_.in_fd(), POLLIN, warn)) {
    timers.Warned();
    WarnIdle(deadline);
  }
  line_.Wait(line_.in_fd(), POLLIN, deadline);
  TakeInput();
}

void TerminalIo::TakeWaitingInput() {
  if (keys_.size() < kKeysAhead && line_.InputWaiting()) TakeInput();
}

int TerminalIo::ScreenRows() const { return line_.ScreenRows(); }

std::string TerminalIo::GoneWhileWaiting() {
  try {
    line_.CheckSignal();
    line_.CheckTimeLimit();
    if (line_.timers().IdleOver()) line_.Gone(line_.timers().IdleReason());
    // Keys typed meanwhile are kept, up to a bound; past it the line is
    // not looked at again until they are read.
    TakeWaitingInput();
  } catch (const CallerGone& gone) {
    return gone.reason;
  }
  return "";
}

void TerminalIo::TakeKeys(std::string_view in) {
  std::vector<Key> keys;
  for (char c : in) decoder_.Feed(static_cast<uint8_t>(c), keys);
  for (const Key& k : keys) {
    if (IsFieldKey(k)) {
      line_.timers().CountIdleFromNow();
      break;
    }
  }
  keys_.insert(keys_.end(), keys.begin(), keys.end());
}

void TerminalIo::TakeInput() { TakeKeys(line_.ReadInput()); }

void TerminalIo::KnowCodePage() {
  if (code_page_known_) return;
  code_page_known_ = true;
  const CodePageFinder::Found found =
      CodePageFinder(line_, options_.report_wait).Find();
  UseCodePage(found.cp437);
  TakeKeys(found.typed);
}

void TerminalIo::UseCodePage(bool cp437) {
  options_.cp437 = cp437;
  decoder_ = KeyDecoder(cp437);
}

Key TerminalIo::NextKey() {
  line_.CheckSignal();
  if (keys_.empty()) line_.timers().CountIdleFromNow();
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
    line_.Send(out);
    if (wait == std::string_view::npos) break;
    while (NextKey().kind != KeyKind::kEnter) {
    }
    bytes.remove_prefix(wait + 1);
  }
}

void TerminalIo::WaitForKey(std::string_view prompt) {
  line_.Send("\x1b[0;37m");
  waiting_prompt_ = prompt;
  Echo(waiting_prompt_);
  NextKey();
  line_.Send(Pager::Erase(waiting_prompt_.size(), line_.plain()));
  waiting_prompt_.clear();
}

void TerminalIo::WriteScreen(std::string_view cp437) {
  KnowCodePage();
  // Output processing is off in raw mode: a screen saved with bare line
  // feeds still needs its carriage returns.
  const std::string text = platform::CrLfLineEnds(cp437);
  // A telnet client tells its window size right after the greeting.
  TakeWaitingInput();
  Pager(ScreenRows())
      .Show(
          text, [this](std::string_view line) { SendText(line); },
          [this](std::string_view prompt) {
            // The pager names its prompts in English; the caller reads
            // them in their language.
            WaitForKey(Text(prompt == Pager::kMorePrompt
                                ? TextId::kMore
                                : TextId::kPressAnyKeyToContinue));
          });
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
  // The line end waits for what the module shows next: the echo and the
  // next prompt leave in one write, so a TCP line sends one segment and
  // the prompt never waits for the ACK of the echo.
  line_.Send("\r\n");
  return editor.text();
}

bool TerminalIo::AskYesNo(bool default_yes) {
  KnowCodePage();
  bool yes = default_yes;
  // The choices, the default in capitals, behind the module's question.
  if (last_shown_ != ' ' && last_shown_ != '\n') line_.Send(" ");
  const Catalogue& texts = CallerTexts();
  waiting_prompt_ = texts.Get(default_yes ? TextId::kYesNoDefaultYes
                                          : TextId::kYesNoDefaultNo);
  Echo(waiting_prompt_);
  for (;;) {
    const Key k = NextKey();
    if (k.kind == KeyKind::kEnter) break;
    if (k.kind == KeyKind::kChar &&
        (texts.IsYesKey(k.ch) || texts.IsNoKey(k.ch))) {
      yes = texts.IsYesKey(k.ch);
      // Many callers press Enter after the letter out of habit; when it came
      // with the letter it belongs to this answer, not to the next field.
      if (!keys_.empty() && keys_.front().kind == KeyKind::kEnter)
        keys_.pop_front();
      break;
    }
    Echo("\a");
  }
  waiting_prompt_.clear();
  Echo(std::string(texts.Get(yes ? TextId::kYes : TextId::kNo)));
  line_.Send("\r\n");  // out with the next prompt
  return yes;
}

RelayEnd TerminalIo::RelayProgram(int to_program, int from_program,
                                  const RelayOptions& options) {
  // The key decoder starts afresh after the program, however the relay
  // ends: what it held of a sequence from before is stale by then.
  struct Reset {
    KeyDecoder& decoder;
    ~Reset() { decoder.Reset(); }
  } reset{decoder_};
  return relay_.Relay(to_program, from_program, options);
}

void TerminalIo::WatchProgram(int program_done) { relay_.Watch(program_done); }

void TerminalIo::Suspend() {
  line_.Flush();
  line_.guard().Suspend();
}

void TerminalIo::Resume() {
  line_.guard().Resume();
  decoder_.Reset();
}

}  // namespace nuvarion::board
