// `nuvarion review --board DIR`: the pending applications, one screen each
// on the sysop's terminal (sysop/review_queue.h), settled with one key.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "app/subcommands.h"
#include "board/common/cp437.h"
#include "board/common/text_for_sysop.h"
#include "board/terminal/caller_io.h"
#include "board/terminal/keys.h"
#include "board/terminal/line_editor.h"
#include "board/terminal/terminal_guard.h"
#include "board/users/user_base.h"
#include "platform/env.h"
#include "sysop/application_review.h"
#include "sysop/review_queue.h"

namespace nuvarion::app {

const CommandSyntax kReviewCommand{
    "review",
    "--board DIR",
    "Reviews the pending applications on the terminal, the oldest first: a "
    "preset's number approves, d denies with a reason, s skips.",
    {kBoardOption}};

namespace {

class Screen {
 public:
  // `wake_fd` turns readable when a signal ends the review (Ctrl-C).
  explicit Screen(int wake_fd) : decoder_(false), wake_fd_(wake_fd) {}
  void Show(const std::string& utf8) {
    for (size_t at = 0; at < utf8.size();) {
      const ssize_t n =
          ::write(STDOUT_FILENO, utf8.data() + at, utf8.size() - at);
      if (n <= 0) return;
      at += static_cast<size_t>(n);
    }
  }
  // The next key; false at the end of input.
  bool Next(board::Key& key) {
    while (keys_.empty()) {
      pollfd wait[2] = {{STDIN_FILENO, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
      if (platform::CurrentEnv().Poll(wait, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      if (wait[1].revents != 0) return false;
      unsigned char byte = 0;
      const ssize_t got = ::read(STDIN_FILENO, &byte, 1);
      if (got < 0 && errno == EINTR) continue;
      if (got != 1) return false;
      if (byte == 0x1B || byte >= 0x20 || byte == '\r' || byte == '\n' ||
          byte == 0x7F || byte == 0x08) {
        decoder_.Feed(byte, keys_);
      }
    }
    key = keys_.front();
    keys_.erase(keys_.begin());
    return true;
  }
  // A line typed at the prompt; false when the sysop gave up (an empty
  // line) or input ended.
  bool ReadLine(const std::string& prompt, std::string& cp437) {
    Show("\r\n" + prompt);
    board::LineEditor editor(200, board::kModeAny);
    for (board::Key key; Next(key);) {
      std::string echo;
      if (editor.Apply(key, echo)) {
        cp437 = editor.text();
        return !cp437.empty();
      }
      Show(board::Cp437ToUtf8(echo));
    }
    return false;
  }

 private:
  board::KeyDecoder decoder_;
  int wake_fd_;
  std::vector<board::Key> keys_;
};

}  // namespace

int ReviewCommand(int argc, char** argv) {
  const CommandSyntax& syntax = kReviewCommand;
  Arguments args;
  if (auto status = ParseArguments(syntax, argc, argv, args)) return *status;
  if (auto status = CheckOperands(syntax, args, {})) return *status;
  const std::string* dir = RequiredValue(syntax, args, "board");
  if (dir == nullptr) return 2;
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
    std::fprintf(stderr,
                 "nuvarion review: the review needs a terminal; nuvarion "
                 "applications approve and deny settle one from a script\n");
    return 2;
  }
  board::BoardConfig config;
  if (!LoadBoardFor(syntax.name, *dir, config)) return 2;
  board::UserBase users(config.dir);
  std::vector<sysop::ReviewItem> items;
  std::string error;
  if (!sysop::LoadReview(users, items, error)) {
    std::fprintf(stderr, "nuvarion review: %s\n", error.c_str());
    return 1;
  }
  if (items.empty()) {
    std::printf("No applications wait for the sysop.\n");
    return 0;
  }
  int settled = 0;
  {
    board::TerminalGuard raw(STDIN_FILENO);
    Screen screen(raw.wake_fd());
    size_t at = 0;
    std::string message;
    auto verdict = [&](sysop::Verdict v, const std::string& line) {
      message = board::SysopText(line);
      if (v != sysop::Verdict::kDone) return;
      items[at].settled = true;
      items[at].outcome = message;
      ++settled;
      // On to the next one still waiting, if any.
      for (size_t step = 1; step <= items.size(); ++step) {
        const size_t next = (at + step) % items.size();
        if (!items[next].settled) {
          at = next;
          return;
        }
      }
    };
    for (;;) {
      screen.Show(sysop::ReviewScreen(items, at, config.presets, message));
      message.clear();
      board::Key key;
      if (!screen.Next(key)) break;
      if (key.kind == board::KeyKind::kRight)
        key = {board::KeyKind::kChar, 'n'};
      if (key.kind == board::KeyKind::kLeft) key = {board::KeyKind::kChar, 'p'};
      if (key.kind != board::KeyKind::kChar) continue;
      const char c = static_cast<char>(key.ch);
      if (c == 'q' || c == 'Q') break;
      if (c == 'n' || c == 'N' || c == 's' || c == 'S') {
        at = (at + 1) % items.size();
      } else if (c == 'p' || c == 'P') {
        at = (at + items.size() - 1) % items.size();
      } else if (items[at].settled) {
        message = "This one is settled already.";
      } else if (c >= '1' && c <= '9' &&
                 static_cast<size_t>(c - '1') < config.presets.size()) {
        std::string line;
        const sysop::Verdict v = sysop::ApproveApplication(
            config, users, items[at].name,
            &config.presets[static_cast<size_t>(c - '1')], line);
        verdict(v, line);
      } else if ((c == 'a' || c == 'A') && config.presets.empty()) {
        std::string line;
        verdict(sysop::ApproveApplication(config, users, items[at].name,
                                          nullptr, line),
                line);
      } else if (c == 'd' || c == 'D') {
        std::string reason;
        if (!screen.ReadLine("Reason for the caller (Enter alone: back): ",
                             reason)) {
          message = "Not denied.";
          continue;
        }
        std::string line;
        verdict(
            sysop::DenyApplication(config, users, items[at].name, reason, line),
            line);
      }
    }
    screen.Show("\x1b[H\x1b[2J");
  }
  std::printf("%d of %zu applications settled.\n", settled, items.size());
  return 0;
}

}  // namespace nuvarion::app
