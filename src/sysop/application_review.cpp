#include "sysop/application_review.h"

#include <chrono>

#include "board/common/calendar.h"
#include "board/common/year_bytes.h"
#include "board/nodes/node_lock.h"
#include "board/session/system_log.h"
#include "platform/env.h"

namespace nuvarion::sysop {
namespace {

using host::UserRecord;

// A session saves the caller's record at its end: a verdict given while
// the caller is on line would be undone.
std::string OnLine(const board::BoardConfig& config, const UserRecord& r) {
  const std::string folded = board::FoldName(r.Name());
  for (int node = 1; node <= config.nodes; ++node) {
    std::string name, typed;
    long long since = 0;
    if (board::NodeLock::Describe(config.dir, node, name, since, &typed) &&
        (board::FoldName(name) == folded || board::FoldName(typed) == folded))
      return r.Name() + " is on line now on node " + std::to_string(node) +
             "; settle the application once the call has ended";
  }
  return "";
}

std::optional<host::DateRecord> DaysFromToday(int days) {
  std::tm tm{};
  const std::time_t now = platform::CurrentEnv().NowSeconds();
  if (!platform::CurrentEnv().LocalTime(now, tm)) return std::nullopt;
  const std::chrono::sys_days today{std::chrono::year_month_day{
      std::chrono::year{tm.tm_year + 1900},
      std::chrono::month{static_cast<unsigned>(tm.tm_mon + 1)},
      std::chrono::day{static_cast<unsigned>(tm.tm_mday)}}};
  return board::RecordOfDay(
      std::chrono::year_month_day{today + std::chrono::days{days}});
}

Verdict Settle(const board::BoardConfig& config, board::UserBase& users,
               const std::string& name, board::Settlement settlement,
               const std::string& done, std::string& line) {
  UserRecord before;
  board::ApplicationInfo was;
  std::string reason;
  settlement.by = config.sysop_name;
  settlement.when = static_cast<int64_t>(platform::CurrentEnv().NowSeconds());
  switch (users.Settle(
      name, settlement, [&](const UserRecord& r) { return OnLine(config, r); },
      before, was, reason)) {
    case board::ChangeOutcome::kDone:
      break;
    case board::ChangeOutcome::kNoSuchUser:
      line = "no application of " + name;
      return Verdict::kNoApplication;
    case board::ChangeOutcome::kRefused:
      line = reason;
      return Verdict::kRefused;
    case board::ChangeOutcome::kFailed:
      line = reason;
      return Verdict::kFailed;
  }
  line = "the application of " + before.Name() + " is " + done;
  board::SystemLog(config.log_path, 0, config.dir).Write("sysop: " + line);
  return Verdict::kDone;
}

}  // namespace

Verdict ApproveApplication(const board::BoardConfig& config,
                           board::UserBase& users, const std::string& name,
                           const board::ValidationPreset* preset,
                           std::string& line) {
  board::Settlement settlement;
  settlement.approve = true;
  std::string done = "approved";
  if (preset != nullptr) {
    host::DateRecord expiry{};
    expiry.day = expiry.month = expiry.year = 0;
    if (preset->expires_days > 0) {
      const auto day = DaysFromToday(preset->expires_days);
      if (!day) {
        line = "no date " + std::to_string(preset->expires_days) +
               " days from today that a record can hold";
        return Verdict::kFailed;
      }
      expiry = *day;
    }
    settlement.edit = [preset, expiry](UserRecord& r) {
      r.SetLevel(static_cast<int16_t>(preset->level));
      r.SetByte(UserRecord::kExpDayOffset, expiry.day);
      r.SetByte(UserRecord::kExpMonthOffset, expiry.month);
      r.SetByte(UserRecord::kExpYearOffset, expiry.year);
      board::MarkTwoDigitYears(r);
    };
    done +=
        " as " + preset->name + " (level " + std::to_string(preset->level) +
        (preset->expires_days > 0
             ? ", expires in " + std::to_string(preset->expires_days) + " days"
             : ", no expiry") +
        ")";
  }
  return Settle(config, users, name, std::move(settlement), done, line);
}

Verdict DenyApplication(const board::BoardConfig& config,
                        board::UserBase& users, const std::string& name,
                        const std::string& reason, std::string& line) {
  board::Settlement settlement;
  settlement.approve = false;
  settlement.reason = reason;
  return Settle(config, users, name, std::move(settlement), "denied: " + reason,
                line);
}

}  // namespace nuvarion::sysop
