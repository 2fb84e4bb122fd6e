// `nuvarion applications --board DIR [--since YYYY-MM-DD] [--pending]
//                        [--state STATE] [--caller NAME]
//                        [--format text|csv|json|jsonl]`, and the sysop's
// verdicts `applications approve` and `applications deny`
// (application_verdict_commands.cpp).
#include <climits>
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_map>

#include "app/subcommands.h"
#include "app/user_fields.h"
#include "board/common/calendar.h"
#include "board/common/cp437.h"
#include "board/config/board_config.h"
#include "board/session/logon_outcome.h"
#include "board/users/user_base.h"
#include "sysop/applications.h"

namespace nuvarion::app {

const CommandSyntax kApplicationsCommand{
    "applications",
    "--board DIR [--area N] [--since YYYY-MM-DD] [--pending] [--state STATE] "
    "[--caller NAME] [--format text|csv|json|jsonl]",
    "Lists each new caller's answers, whether they reached the sysop (bad "
    "mail included) and the application's state.",
    {kBoardOption,
     {"area", 0, "N", "an area number",
      "only the answers posted to area N (and those never posted)"},
     {"since", 0, "YYYY-MM-DD", board::kDateWanted,
      "only the applications from that day on"},
     {"pending", 0, nullptr, nullptr,
      "only the applications waiting for the sysop (--state pending)"},
     {"state", 0, "STATE", "incomplete, pending, approved or denied",
      "only the applications in that state"},
     {"caller", 0, "NAME", "a name", "only the applications of that caller"},
     {"format", 0, "text|csv|json|jsonl", "text, csv, json or jsonl",
      "one block per caller (the default), or one row per answer with its "
      "status as CSV, "
      "one JSON array or JSON Lines"}}};

namespace {

// "pending since 2024-05-01 14:03", "denied 2024-05-02 09:00: reason".
std::string StateDetail(const board::ApplicationInfo& a) {
  using State = board::ApplicationState;
  const std::string name = board::ApplicationStateName(a.state);
  switch (a.state) {
    case State::kNone:
      return "";
    case State::kIncomplete:
      return name + " since " + board::BoardTimeText(a.started);
    case State::kPending:
      return name + " since " + board::BoardTimeText(a.finished);
    case State::kApproved:
      return name + " " + board::BoardTimeText(a.settled) + " by " +
             board::Cp437ToUtf8(a.settled_by);
    case State::kDenied:
      return name + " " + board::BoardTimeText(a.settled) + " by " +
             board::Cp437ToUtf8(a.settled_by) + ": " +
             board::Cp437ToUtf8(a.reason);
  }
  return "";
}

int ApplicationsList(int argc, char** argv);

}  // namespace

int ApplicationsCommand(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]) == "approve")
    return ApplicationsApproveCommand(argc - 1, argv + 1);
  if (argc >= 2 && std::string(argv[1]) == "deny")
    return ApplicationsDenyCommand(argc - 1, argv + 1);
  return ApplicationsList(argc, argv);
}

namespace {

int ApplicationsList(int argc, char** argv) {
  const CommandSyntax& syntax = kApplicationsCommand;
  Arguments args;
  if (auto status = ParseArguments(syntax, argc, argv, args)) return *status;
  if (auto status = CheckOperands(syntax, args, {})) return *status;
  const std::string* board_dir = RequiredValue(syntax, args, "board");
  if (board_dir == nullptr) return 2;
  sysop::AnswerFilter filter;
  if (const std::string* v = args.Value("area")) {
    const auto n = NumberIn(*v, 1, INT_MAX);
    if (!n) return BadValue(syntax, "area", *v);
    filter.area = static_cast<int>(*n);
  }
  if (const std::string* v = args.Value("since")) {
    filter.since = board::ParseDate(*v);
    if (!filter.since) return BadValue(syntax, "since", *v);
  }
  std::optional<sysop::AnswerFormat> format;  // none: text
  if (const std::string* v = args.Value("format");
      v != nullptr && *v != "text") {
    format = sysop::AnswerFormatNamed(*v);
    if (!format) return BadValue(syntax, "format", *v);
  }
  std::string state_wanted;
  if (args.Has("pending")) state_wanted = "pending";
  if (const std::string* v = args.Value("state")) {
    if (board::ApplicationStateNamed(*v) == board::ApplicationState::kNone ||
        (!state_wanted.empty() && *v != state_wanted))
      return BadValue(syntax, "state", *v);
    state_wanted = *v;
  }
  std::string caller_wanted;
  if (const std::string* v = args.Value("caller"))
    caller_wanted = board::FoldName(TypedName(*v));
  board::BoardConfig board;
  if (!LoadBoardFor("applications", *board_dir, board)) return 2;
  if (filter.area != 0 && board.FindArea(filter.area) == nullptr) {
    std::fprintf(stderr,
                 "nuvarion applications: the board has no message area %d\n",
                 filter.area);
    return 2;
  }
  board::UserBase users(board.dir);

  std::string out = format ? sysop::AnswerHeader(*format, true, true) : "";
  sysop::AnswerWriter writer(format.value_or(sysop::AnswerFormat::kCsv), true,
                             true, true);
  size_t count = 0;
  std::vector<std::string> notes;
  // Every report asks the user base for its caller's application: one read
  // transaction between two writes of the output, not one per lookup.
  // A base that cannot be read says so at each lookup, as without it.
  auto begin_reading = [&] {
    std::string ignored;
    users.BeginReading(ignored);
  };
  begin_reading();
  // Every application of the user base read in one query, when there are
  // not too many to hold: a lookup for each report cost more than all the
  // rest of a report's work. A base that cannot be listed is asked report
  // by report, and says so at each as ever.
  constexpr size_t kMostHeld = 100000;  // some tens of megabytes at most
  std::unordered_map<std::string, board::ApplicationInfo> held;
  bool all_held = false;
  {
    std::string error;
    all_held =
        users.ListApplicationsByName(
            [&](std::string_view folded, const board::ApplicationInfo& a) {
              held.emplace(folded, a);
              return held.size() <= kMostHeld;
            },
            error) &&
        held.size() <= kMostHeld;
    if (!all_held) held.clear();
  }
  auto find_application = [&](const std::string& name,
                              board::ApplicationInfo& info,
                              std::string& error) {
    if (!all_held) return users.FindApplication(name, info, error);
    const auto it = held.find(board::FoldName(name));
    if (it == held.end()) return false;
    info = it->second;
    return true;
  };
  std::string cp437;  // used again for every report
  std::string state, state_detail;
  const bool text = !format;
  const bool ok = sysop::ListApplications(
      board, filter,
      [&](sysop::ApplicationView& a) {
        if (!board::Utf8ToCp437(a.caller, cp437)) cp437.assign(a.caller);
        if (!caller_wanted.empty() && board::FoldName(cp437) != caller_wanted)
          return;
        board::ApplicationInfo info;
        std::string error;
        state.clear();
        state_detail.clear();
        if (find_application(cp437, info, error)) {
          state = board::ApplicationStateName(info.state);
          // Only the text shows when the state came to be.
          if (text) state_detail = StateDetail(info);
        } else if (!error.empty()) {
          notes.push_back(error);
        }
        if (!state_wanted.empty() && state != state_wanted) return;
        a.state = state;
        a.state_detail = state_detail;
        if (format) {
          sysop::AppendApplicationRows(writer, out, a, true);
        } else {
          if (count > 0) out += '\n';
          sysop::AppendApplicationText(out, a);
        }
        ++count;
        if (out.size() >= 64 * 1024) {
          users.EndReading();  // the reader of the output may be slow
          std::fwrite(out.data(), 1, out.size(), stdout);
          out.clear();
          begin_reading();
        }
      },
      notes);
  users.EndReading();
  if (format) {
    writer.Finish(out);
  } else if (count == 0) {
    out += "No applications.\n";
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  for (const std::string& note : notes)
    std::fprintf(stderr, "nuvarion applications: %s\n", note.c_str());
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "nuvarion applications: cannot write the output\n");
    return 1;
  }
  return ok ? 0 : 1;
}

}  // namespace

}  // namespace nuvarion::app
