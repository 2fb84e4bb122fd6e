// The board as the module's host: the services of one run for one caller.
//
// What the board does with the notifications:
//   QuestionnaireBegin/End  log the start and the end of the questionnaire.
//   LevelChanged            logs the new level and saves the caller's record
//                           at once (UserBase::SaveForNow: it survives the
//                           process whatever happens later in the run; the
//                           session's settled save flushes it to the disk).
//   HeaderStart/HeaderLine  nothing: the board has no paging to reset.
//
// The sysop report is the post the module makes from MSGTMP right after it
// copied its report file (NUVARION.TMP) there and deleted it: the first post
// while NUVARION.TMP, present at the caller's last answer, is gone. Any
// other post (the welcome) is not the report, whatever it holds. This leans
// on the order the module keeps (host.h, at the post operations): the board
// looks for NUVARION.TMP at every call that asks or waits for the caller,
// runs a menu function or reports a level change, and the module makes none
// of those between deleting NUVARION.TMP and posting the report; when the
// report is not posted, its Pause clears the mark before the welcome. A
// questionnaire that asks nothing leaves no mark, so its report is not
// recognised.
//
// A lock the board waits for during a post is given up as soon as the
// caller is gone (CallerIo::GoneWhileWaiting); the post is kept in bad mail
// and the module ends as on a lost carrier.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "board/common/text_from_sysop.h"
#include "board/config/board_config.h"
#include "board/config/ini_file.h"
#include "board/session/system_log.h"
#include "board/terminal/caller_io.h"
#include "board/users/user_base.h"
#include "host/host.h"

namespace nuvarion::board {

class MessageAreas;

class BoardHost : public host::HostServices {
 public:
  struct Options {
    bool fast = false;       // pauses and delays return at once
    bool send_files = true;  // menu function 32 sends with ZMODEM
    int node = 1;            // the caller's node, for companion modules
  };

  BoardHost(const BoardConfig& config, CallerIo& io, SystemLog& log,
            UserBase& users, host::UserRecord& user, std::string work_dir,
            Options options);
  ~BoardHost() override;

  // Why the run ended early ("" when the module ended by itself).
  const std::string& gone_reason() const { return gone_reason_; }
  // True once the sysop report reached a message base, or the bad-mail
  // folder whole.
  bool report_delivered() const { return report_delivered_; }
  // The questionnaire's end (HostQuestionnaireEnd) was reached while the
  // caller was still on line.
  bool questionnaire_completed() const { return questionnaire_completed_; }
  // Sends what is left of the output once the module has returned.
  void Finish();

  // host::HostServices
  void Print(std::string_view text) override;
  void PutChar(char c) override;
  void Log(int level, std::string_view text) override;
  int ReadIni(std::string_view path, std::string_view key, std::string& value,
              int max) override;
  void InputField(std::string& answer, int max_length, int mode) override;
  int AskYesNo(int default_yes) override;
  int MenuFunction(int number, std::string_view parameter) override;
  long PostMessage(std::string_view from, std::string_view to,
                   std::string_view subject, int area, int flag) override;
  long PostNetmail(std::string_view from, std::string_view to,
                   std::string_view subject, int area,
                   const host::NetAddress& address, int flag1, int flag2,
                   int flag3) override;
  int FindMsgArea(int area, host::MsgAreaRecord& record) override;
  void Pause(uint32_t seconds) override;
  void Delay(uint32_t milliseconds) override;
  void LevelChanged() override;
  void QuestionnaireBegin() override;
  void QuestionnaireEnd() override;
  void HeaderStart() override;
  void HeaderLine() override;
  void Exit() override;

 private:
  // The caller is gone: log why and end the module as on a lost carrier.
  [[noreturn]] void CallerLost(const CallerGone& gone);
  void BoardLog(const std::string& text);
  void FlushOutput();
  long NotePost(long number, int kept_before, bool is_report);
  // Notes, at each step where the caller is asked or waited for, whether
  // the module's report file is there.
  void NoteReportFile();
  // True when this post is the sysop report (see above); called before it.
  bool PostIsReport();
  // The mark (kReportPendingFile, session_end.h) that the answers are on
  // their way to the sysop: made when the report file is first seen, gone
  // once they reached a post or the module moved on to another one.
  void MarkReportPending();
  void ClearReportPending();

  const BoardConfig& config_;
  CallerIo& io_;
  SystemLog& log_;
  UserBase& users_;
  host::UserRecord& user_;
  std::string work_dir_;
  // The module reads the welcome template itself; while this host serves
  // a run, it reads a UTF-8 one in code page 437.
  SysopTextReads sysop_text_reads_;
  Options options_;
  std::unique_ptr<MessageAreas> areas_;
  // The module reads its INI files key by key, dozens of keys in a row.
  // Each file is looked up and stat'ed once for such a row of reads; the
  // next read after the board gave time away (to the caller, a menu
  // function, a pause) looks again, so an edit made meanwhile is seen.
  struct CachedIni {
    long long mtime_ns = 0;
    long long size = 0;
    std::uint64_t inode = 0;  // a file replaced (an atomic save) is new
    std::uint64_t device = 0;
    bool loaded = false;   // `ini` holds the file as it was at that stat
    bool checked = false;  // stat'ed since the board last gave time away
    IniFile ini;
  };
  const CachedIni* IniOf(std::string_view path);
  // The board gave time away: the INI files are looked at again.
  void IniFilesMayChange();
  std::map<std::string, CachedIni> ini_cache_;
  std::map<std::string, std::string, std::less<>>
      ini_names_;  // as the module names them -> found ("": none)
  std::string gone_reason_;
  bool questionnaire_completed_ = false;
  std::string wait_gone_;  // why a lock wait was called off
  bool report_file_seen_ = false;
  bool report_pending_ = false;  // the mark is in the work folder
  bool report_delivered_ = false;
};

}  // namespace nuvarion::board
