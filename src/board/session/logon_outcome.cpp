#include "board/session/logon_outcome.h"

#include <ctime>

#include "board/texts/caller_texts.h"
#include "board/users/password.h"
#include "board/users/reset_code.h"
#include "platform/env.h"

namespace nuvarion::board {
namespace {

std::string From(const LogonRules& rules) {
  return rules.address.empty() ? " from an unknown address"
                               : " from " + rules.address;
}

int64_t Now(const LogonRules& rules) {
  return rules.now ? rules.now()
                   : static_cast<int64_t>(platform::CurrentEnv().NowSeconds());
}

LogonResult LetGo(LogonResult result, std::string reason) {
  result.kind = LogonResult::Kind::kLetGo;
  result.reason = std::move(reason);
  return result;
}

// The last text before the line drops, read before it does.
LogonResult Goodbye(CallerIo& io, LogonResult result, std::string reason) {
  io.Flush();
  io.PressAnyKey();
  return LetGo(std::move(result), std::move(reason));
}

// A time told to the caller, an unknown one in the caller's language.
std::string CallerTime(int64_t seconds) {
  return seconds <= 0 ? Text(TextId::kUnknownDay) : BoardTimeText(seconds);
}

}  // namespace

std::string BoardTimeText(int64_t seconds) {
  std::tm tm{};
  if (seconds <= 0 ||
      !platform::CurrentEnv().LocalTime(static_cast<std::time_t>(seconds), tm))
    return "an unknown day";
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &tm);
  return text;
}

LogonResult TellOutcome(CallerIo& io, const host::UserRecord& record,
                        const CallerAccount& account, const LogonRules& rules,
                        LogonResult result) {
  const ApplicationInfo& app = account.application;
  const std::string& name = result.name;
  switch (app.state) {
    case ApplicationState::kDenied:
      io.Write("\n\x01" +
               Text(TextId::kApplicationDenied, {CallerTime(app.settled)}) +
               "\x07\n\n" + Text(TextId::kSysopReason) + "\x06" + app.reason +
               "\x07\n\n" + Text(TextId::kThanksGoodbye) + "\n");
      return Goodbye(io, std::move(result),
                     name + "'s application is denied; caller told and let go");
    case ApplicationState::kPending:
      io.Write(
          "\n\x07" +
          Text(TextId::kApplicationPending, {name, CallerTime(app.finished)}) +
          "\n");
      return Goodbye(io, std::move(result),
                     name +
                         "'s application is pending; caller told and let "
                         "go");
    case ApplicationState::kApproved:
      if (!app.told) {
        io.Write("\n\x03" +
                 Text(TextId::kApplicationApproved,
                      {name, CallerTime(app.settled)}) +
                 "\x07\n");
        result.approval_told = true;
      }
      break;
    case ApplicationState::kIncomplete:
    case ApplicationState::kNone:
      if (!account.finished) {
        io.Write("\n\x07" + Text(TextId::kQuestionnaireAgain, {name}) + "\n");
        return result;
      }
      break;
  }
  io.Write("\n\x07" + Text(TextId::kRegisteredAlready, {name}) + "\n");
  if (const std::string text = rules.welcome ? rules.welcome(record) : "";
      !text.empty())
    io.Write("\n" + Text(TextId::kWelcomeYouWereSent) + "\n\n\x06" + text +
             "\x07\n");
  io.Write("\n" + Text(TextId::kThanksGoodbye) + "\n");
  return Goodbye(io, std::move(result),
                 name + " is registered already; session ended");
}

bool TypeResetCode(CallerIo& io, const CallerAccount& account,
                   const LogonRules& rules, LogonResult& result) {
  if (Now(rules) >= account.reset_expires) {
    io.Write("\n\x01" + Text(TextId::kResetExpired) + "\x07\n");
    result = Goodbye(io, std::move(result),
                     "the one-time code of " + result.name + " has expired" +
                         From(rules) + "; caller let go");
    return false;
  }
  io.Write("\n\x07" + Text(TextId::kResetIntro) + "\n");
  for (int wrong = 0;;) {
    io.Write("\x07" + Text(TextId::kResetCodePrompt) + "\x06");
    std::string typed = io.ReadSecret(kResetCodeTyped);
    const bool right = ResetCodeMatches(typed, account.reset_code_hash);
    Forget(typed);
    if (right) break;
    io.Write("\x01" + Text(TextId::kResetCodeWrong) + "\x07\n");
    if (++wrong == kLogonTries) {
      io.Write("\n\x01" + Text(TextId::kThreeWrongCodes) + "\x07\n");
      result = LetGo(std::move(result),
                     std::to_string(wrong) + " wrong one-time codes for " +
                         result.name + From(rules) + "; caller let go");
      return false;
    }
  }
  io.Write("\n\x07" + Text(TextId::kResetCodeRight) + "\n");
  std::string reason;
  if (!ChoosePassword(io, result.password_hash, reason)) {
    result = LetGo(std::move(result), reason);
    return false;
  }
  result.after_reset = true;
  return true;
}

}  // namespace nuvarion::board
