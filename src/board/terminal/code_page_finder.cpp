#include "board/terminal/code_page_finder.h"

#include <poll.h>

#include <vector>

#include "board/terminal/code_page_probe.h"
#include "board/terminal/keys.h"
#include "platform/env.h"

namespace nuvarion::board {

CodePageFinder::Found CodePageFinder::Find() {
  line_.Send(kCodePageProbe);
  CursorReports reports;
  const auto deadline = platform::CurrentEnv().Monotonic() + report_wait_;
  while (reports.columns().size() < 2) {
    line_.Flush();
    if (!line_.WaitUntil(line_.in_fd(), POLLIN, deadline)) break;
    reports.Feed(line_.ReadInput());
  }
  const std::vector<int>& at = reports.columns();
  const TerminalCodePage found = at.size() >= 2
                                     ? CodePageFromColumns(at[0], at[1])
                                     : TerminalCodePage::kUnknown;
  Found out;
  out.typed = reports.TakeRest();
  line_.Send(kCodePageProbeErase);
  out.cp437 = found == TerminalCodePage::kCp437;
  if (found == TerminalCodePage::kUnknown) out.cp437 = Ask(out.typed);
  return out;
}

bool CodePageFinder::Ask(std::string& typed) {
  line_.Send(CodePageQuestion());
  // Reports that come late are no keys either.
  CursorReports late;
  CallTimers& timers = line_.timers();
  timers.CountIdleFromNow();
  for (;;) {
    line_.Flush();
    line_.Wait(line_.in_fd(), POLLIN, timers.IdleDeadline());
    late.Feed(line_.ReadInput());
    const std::string in = late.TakeOther();
    size_t after = 0;
    const TerminalCodePage choice = CodePageAnswer(in, after);
    if (choice != TerminalCodePage::kUnknown) {
      typed = in.substr(after) + late.TakeRest();
      line_.Send(choice == TerminalCodePage::kCp437 ? "2\r\n\r\n"
                                                    : "1\r\n\r\n");
      return choice == TerminalCodePage::kCp437;
    }
    // Only a key keeps the caller on line; a report or a sequence is the
    // terminal's own.
    if (HoldsFieldKey(in)) {
      timers.CountIdleFromNow();
      line_.Send("\a");
    }
  }
}

}  // namespace nuvarion::board
