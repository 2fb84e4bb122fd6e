#include "board/session/board_host.h"

#include <cerrno>

#include "board/menus/menu.h"
#include "board/messages/message_areas.h"
#include "board/session/session_end.h"
#include "platform/dos_path.h"
#include "platform/env.h"
#include "platform/file.h"
#include "platform/file_names.h"
#include "platform/link_names.h"
#include "platform/text_file.h"

namespace nuvarion::board {

BoardHost::BoardHost(const BoardConfig& config, CallerIo& io, SystemLog& log,
                     UserBase& users, host::UserRecord& user,
                     std::string work_dir, Options options)
    : config_(config),
      io_(io),
      log_(log),
      users_(users),
      user_(user),
      work_dir_(std::move(work_dir)),
      sysop_text_reads_(work_dir_),
      options_(options),
      areas_(std::make_unique<MessageAreas>(
          config, [this](const std::string& line) { BoardLog(line); })) {
  areas_->set_wait_interrupted([this] {
    wait_gone_ = io_.GoneWhileWaiting();
    return !wait_gone_.empty();
  });
}

BoardHost::~BoardHost() = default;

void BoardHost::BoardLog(const std::string& text) { log_.Write(text); }

void BoardHost::CallerLost(const CallerGone& gone) {
  gone_reason_ = gone.reason;
  BoardLog("board: " + gone.reason + "; module ended as on a lost carrier");
  throw host::ModuleExit{};
}

void BoardHost::Print(std::string_view text) {
  // A questionnaire with nothing to ask reaches its report without a single
  // input: the report file is then only seen while the module shows its
  // progress, between writing the file and posting it.
  if (!report_file_seen_ && !report_delivered_) NoteReportFile();
  // A text may stop to wait for Enter.
  if (text.find(kCodeWaitEnter) != std::string_view::npos) IniFilesMayChange();
  try {
    io_.Write(text);
  } catch (const CallerGone& gone) {
    CallerLost(gone);
  }
}

void BoardHost::PutChar(char c) { Print(std::string_view(&c, 1)); }

void BoardHost::Log(int /*level*/, std::string_view text) { log_.Write(text); }

const BoardHost::CachedIni* BoardHost::IniOf(std::string_view path) {
  auto name = ini_names_.find(path);
  if (name == ini_names_.end()) {
    name = ini_names_
               .emplace(std::string(path),
                        platform::ResolveExisting(std::string(path) + ".INI"))
               .first;
  }
  CachedIni& cached = ini_cache_[name->second];
  if (!cached.checked) {
    cached.checked = true;
    const platform::FileInfo info = platform::StatOf(name->second);
    if (info.kind != platform::FileKind::kRegular) {
      cached.loaded = false;
      return nullptr;
    }
    const long long mtime =
        static_cast<long long>(info.modified) * 1000000000LL + info.modified_ns;
    if (!cached.loaded || cached.mtime_ns != mtime ||
        cached.size != info.size || cached.inode != info.inode ||
        cached.device != info.device) {
      cached.loaded = IniFile::Load(name->second, cached.ini);
      cached.mtime_ns = mtime;
      cached.size = info.size;
      cached.inode = info.inode;
      cached.device = info.device;
    }
  }
  return cached.loaded ? &cached : nullptr;
}

void BoardHost::IniFilesMayChange() {
  ini_names_.clear();
  for (auto& [file, cached] : ini_cache_) cached.checked = false;
}

int BoardHost::ReadIni(std::string_view path, std::string_view key,
                       std::string& value, int max) {
  if (key.empty()) return 0;
  const CachedIni* cached = IniOf(path);
  if (cached == nullptr) return 0;
  const std::string* found = cached->ini.Find(key);
  if (found == nullptr) return 0;
  value = found->substr(0, max < 0 ? 0 : static_cast<size_t>(max));
  return 1;
}

void BoardHost::NoteReportFile() {
  report_file_seen_ = platform::NameTaken(work_dir_ + "NUVARION.TMP");
  if (report_file_seen_ && !report_pending_) MarkReportPending();
}

// The module deletes its report file once the answers are whole in MSGTMP
// and posts MSGTMP next, calling nothing of the board in between: a session
// that dies there leaves the answers in MSGTMP alone. The mark made while
// the report file exists tells the next session on the node that MSGTMP
// holds them (SettleLeftovers); it names the caller for the log.
void BoardHost::MarkReportPending() {
  platform::FileError error;
  if (platform::ReplaceFile(work_dir_ + kReportPendingFile, user_.Name(),
                            error)) {
    report_pending_ = true;
  } else {
    BoardLog("board: " + error.text +
             "; a session that dies before the report is posted leaves its "
             "answers unnoticed in MSGTMP");
  }
}

void BoardHost::ClearReportPending() {
  if (!report_pending_) return;
  platform::FileError error;
  if (platform::RemoveFile(work_dir_ + kReportPendingFile, error)) {
    report_pending_ = false;
  } else {
    BoardLog("board: " + error.text);
  }
}

bool BoardHost::PostIsReport() {
  const bool is_report =
      report_file_seen_ && !platform::NameTaken(work_dir_ + "NUVARION.TMP");
  report_file_seen_ = false;
  return is_report;
}

void BoardHost::InputField(std::string& answer, int max_length, int mode) {
  NoteReportFile();
  IniFilesMayChange();
  try {
    answer = io_.ReadField(max_length, mode);
  } catch (const CallerGone& gone) {
    CallerLost(gone);
  }
}

int BoardHost::AskYesNo(int default_yes) {
  NoteReportFile();
  IniFilesMayChange();
  try {
    return io_.AskYesNo(default_yes == 1) ? 1 : 0;
  } catch (const CallerGone& gone) {
    CallerLost(gone);
  }
}

int BoardHost::MenuFunction(int number, std::string_view parameter) {
  NoteReportFile();
  IniFilesMayChange();
  MenuContext ctx{config_,
                  io_,
                  [this](const std::string& l) { BoardLog(l); },
                  options_.fast,
                  options_.send_files,
                  ModuleCaller{&user_, &users_, options_.node, work_dir_}};
  try {
    io_.Flush();
    switch (number) {
      case 15:
        MenuShowScreen(ctx, parameter);
        break;
      case 32:
        MenuDownload(ctx, parameter);
        break;
      case 60:
        MenuRunModule(ctx, parameter);
        break;
      default:
        BoardLog("board: menu function " + std::to_string(number) +
                 " is not provided");
        break;
    }
  } catch (const CallerGone& gone) {
    CallerLost(gone);
  }
  return 0;
}

long BoardHost::PostMessage(std::string_view from, std::string_view to,
                            std::string_view subject, int area, int flag) {
  const bool is_report = PostIsReport();
  const int kept = areas_->kept();
  return NotePost(areas_->PostMessage(from, to, subject, area, flag, work_dir_),
                  kept, is_report);
}

long BoardHost::PostNetmail(std::string_view from, std::string_view to,
                            std::string_view subject, int area,
                            const host::NetAddress& address, int, int, int) {
  const bool is_report = PostIsReport();
  const int kept = areas_->kept();
  return NotePost(
      areas_->PostNetmail(from, to, subject, area, address, work_dir_), kept,
      is_report);
}

long BoardHost::NotePost(long number, int kept_before, bool is_report) {
  if (is_report && (number >= 0 || areas_->kept() > kept_before)) {
    report_delivered_ = true;
  }
  // MSGTMP no longer holds answers nobody has: they are stored, or the
  // module wrote another post over them (the board's transcript has them).
  if (!is_report || report_delivered_) ClearReportPending();
  if (!wait_gone_.empty()) CallerLost(CallerGone{wait_gone_});
  return number;
}

int BoardHost::FindMsgArea(int area, host::MsgAreaRecord&) {
  return areas_->Find(area);
}

void BoardHost::FlushOutput() {
  try {
    io_.Flush();
  } catch (const CallerGone& gone) {
    CallerLost(gone);
  }
}

void BoardHost::Pause(uint32_t seconds) {
  NoteReportFile();
  IniFilesMayChange();
  if (options_.fast || seconds == 0) return;
  FlushOutput();
  platform::CurrentEnv().SleepFor(std::chrono::seconds(seconds));
}

void BoardHost::Delay(uint32_t milliseconds) {
  IniFilesMayChange();
  if (options_.fast || milliseconds == 0) return;
  FlushOutput();
  platform::CurrentEnv().SleepFor(std::chrono::milliseconds(milliseconds));
}

void BoardHost::LevelChanged() {
  NoteReportFile();
  BoardLog("board: security level of " + user_.Name() + " is now " +
           std::to_string(user_.Level()));
  std::string error;
  // Saved again, flushed, when the session ends.
  if (!users_.SaveForNow(user_, error)) BoardLog("board: " + error);
}

void BoardHost::QuestionnaireBegin() {
  BoardLog("board: questionnaire started for " + user_.Name());
}

void BoardHost::QuestionnaireEnd() {
  questionnaire_completed_ = gone_reason_.empty();
  BoardLog("board: questionnaire ended for " + user_.Name());
}

void BoardHost::HeaderStart() {}
void BoardHost::HeaderLine() {}
void BoardHost::Exit() {}

void BoardHost::Finish() {
  try {
    io_.Flush();
  } catch (const CallerGone& gone) {
    if (gone_reason_.empty()) {
      gone_reason_ = gone.reason;
      BoardLog("board: " + gone.reason);
    }
  }
}

}  // namespace nuvarion::board
