#include "session/application_steps.h"

#include <unistd.h>

#include <cstdio>

#include "board/common/cp437.h"
#include "board/nodes/node_lock.h"
#include "board/programs/application_command.h"
#include "platform/env.h"
#include "platform/file.h"

namespace nuvarion::session {
namespace {

using board::ApplicationState;

int64_t Now() {
  return static_cast<int64_t>(platform::CurrentEnv().NowSeconds());
}

std::string Json(const std::string& utf8) {
  std::string out = "\"";
  for (char c : utf8) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || u == 0x7F) {
      char code[8];
      std::snprintf(code, sizeof code, "\\u%04x", u);
      out += code;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

bool OnLine(const board::BoardConfig& config, const std::string& name) {
  const std::string folded = board::FoldName(name);
  for (int node = 1; node <= config.nodes; ++node) {
    std::string on, typed;
    long long since = 0;
    if (board::NodeLock::Describe(config.dir, node, on, since, &typed) &&
        (board::FoldName(on) == folded || board::FoldName(typed) == folded))
      return true;
  }
  return false;
}

// Writes the answers file and starts the sysop's program, detached.
void StartCommand(const board::BoardConfig& config, int node,
                  const std::string& work_dir, const std::string& name,
                  ApplicationState state, const std::string& address,
                  board::UserBase& users, board::SystemLog& log) {
  std::string error;
  std::vector<board::JournalAnswer> answers;
  if (!users.LoadJournal(name, answers, error))
    log.Write("board: " + error + "; ApplicationCommand gets no answers");

  const std::string utf8_name = board::Cp437ToUtf8(name);
  std::string json = "{\"name\":" + Json(utf8_name) +
                     ",\"state\":" + Json(board::ApplicationStateName(state)) +
                     ",\"address\":" + Json(address) + ",\"answers\":[";
  for (size_t i = 0; i < answers.size(); ++i) {
    json += (i == 0 ? "\n  " : ",\n  ");
    json += "{\"question\":" + Json(board::Cp437ToUtf8(answers[i].question)) +
            ",\"answer\":" + Json(board::Cp437ToUtf8(answers[i].answer)) + "}";
  }
  json += answers.empty() ? "]}\n" : "\n]}\n";
  const std::string path =
      work_dir + "application-" + std::to_string(::getpid()) + ".json";
  platform::FileError failed;
  if (!platform::ReplaceFile(path, json, failed)) {
    log.Write("board: ApplicationCommand not run: " + failed.text);
    return;
  }
  board::ApplicationCommandRun run;
  run.program = config.application_command;
  run.environment = {
      "NUVARION_USER=" + utf8_name,
      std::string("NUVARION_STATE=") + board::ApplicationStateName(state),
      "NUVARION_ADDRESS=" + address,
      "NUVARION_NODE=" + std::to_string(node),
      "NUVARION_BOARD=" + config.dir,
      "NUVARION_ANSWERS=" + path,
  };
  run.remove_after = path;
  run.log = [&log](const std::string& line) { log.Write(line); };
  run.about = "for " + name + " (" + board::ApplicationStateName(state) + ")";
  if (!board::StartApplicationCommand(run, error))
    log.Write("board: ApplicationCommand not run: " + error);
}

}  // namespace

std::unique_ptr<board::JournalIo> OpenJournal(const std::string& name,
                                              board::CallerIo& io,
                                              board::UserBase& users,
                                              board::SystemLog& log) {
  board::ApplicationInfo app;
  std::string error;
  if (!users.FindApplication(name, app, error) ||
      app.state != ApplicationState::kIncomplete) {
    if (!error.empty()) log.Write("board: " + error);
    return nullptr;
  }
  std::vector<board::JournalAnswer> earlier;
  if (!users.LoadJournal(name, earlier, error))
    log.Write("board: " + error + "; the earlier answers are not offered");
  if (!earlier.empty())
    log.Write("board: " + std::to_string(earlier.size()) +
              " earlier answers of " + name + " are offered again");
  return std::make_unique<board::JournalIo>(
      io, users, name, std::move(earlier),
      [&log](const std::string& line) { log.Write(line); });
}

void NoteApprovalTold(const std::string& name, board::UserBase& users,
                      board::SystemLog& log) {
  std::string error;
  if (!users.MarkOutcomeTold(name, error))
    log.Write("board: cannot note that " + name +
              " was told of the approval: " + error);
}

void NoteApplicationEnd(const board::BoardConfig& config, int node,
                        const std::string& work_dir, bool finished,
                        const std::string& name, board::UserBase& users,
                        board::SystemLog& log) {
  board::ApplicationInfo before;
  std::string error;
  if (!users.FindApplication(name, before, error)) {
    if (!error.empty()) log.Write("board: " + error);
    return;
  }
  if (before.state != ApplicationState::kIncomplete) return;
  ApplicationState now = ApplicationState::kIncomplete;
  if (!finished) {
    log.Write("board: the application of " + name + " is incomplete");
  } else if (!users.FinishApplication(name, config.auto_validation, Now(), now,
                                      error)) {
    log.Write("board: cannot note the end of the application of " + name +
              ": " + error);
    return;
  } else {
    log.Write("board: the application of " + name + " is " +
              (now == ApplicationState::kApproved
                   ? std::string("approved (Validation = auto)")
                   : std::string(board::ApplicationStateName(now)) +
                         (now == ApplicationState::kPending
                              ? ", waiting for the sysop"
                              : "")));
  }
  if (!config.application_command.empty())
    StartCommand(config, node, work_dir, name, now, before.address, users, log);
}

void RemoveAbandonedApplications(const board::BoardConfig& config,
                                 board::UserBase& users,
                                 board::SystemLog& log) {
  if (config.abandoned_days <= 0) return;
  std::string error;
  const int64_t before = Now() - int64_t{config.abandoned_days} * 24 * 3600;
  if (!users.RemoveAbandoned(
          before, [&](const std::string& name) { return OnLine(config, name); },
          [&](const board::ListedApplication& gone) {
            log.Write("board: the incomplete application of " +
                      gone.record.Name() +
                      (gone.application.address.empty()
                           ? ""
                           : " from " + gone.application.address) +
                      " is removed with its answers: no call in " +
                      std::to_string(config.abandoned_days) +
                      " days (AbandonedDays)");
          },
          error))
    log.Write("board: cannot remove abandoned applications: " + error);
}

}  // namespace nuvarion::session
