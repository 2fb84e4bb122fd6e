// What the board settles when a caller's session is over, however it ended
// (the module's own end, a hang-up, a full disk): nothing the caller typed
// stays where the next caller on the node would overwrite it, and nothing
// claims the node any more.
#pragma once

#include <functional>
#include <string>

#include "board/config/board_config.h"
#include "host/records.h"

namespace nuvarion::board {

// In a node's work folder while the caller's answers are on their way to
// the sysop (board_host.h): made when the module's report file is first
// seen, removed once the report is posted or kept, or the module moved on
// to another post. It holds the caller's name.
inline constexpr char kReportPendingFile[] = "REPORT.OPN";

struct SessionEnd {
  int node = 0;
  std::string work_dir;  // the node's work folder, ending with '/'
  std::string caller;
  // The sysop report reached a message base, or the bad-mail folder whole
  // (board_host.h says which post that is).
  bool report_delivered = false;
  // The answers with their questions as a text (answer_transcript.h).
  std::string transcript;
};

// Removes a node activity note the module left behind; moves a report file
// left in the work folder (answers never copied into a message) to the
// bad-mail folder; and when no report went there and the sysop report was
// not delivered, keeps the transcript there instead. One log line for
// each thing done, and for each that could not be done.
void SettleSession(const BoardConfig& config, const SessionEnd& end,
                   const std::function<void(const std::string&)>& log);

// Called once the node is taken, before the caller's session starts: a
// report file, a pending mark or an activity note in the node's folder now
// belongs to a session that died (kill -9, a power cut, the OOM killer)
// before it could settle. The answers go to the bad-mail folder before the
// new caller overwrites them: from the report file while it is there, else
// from MSGTMP when the mark says they were in it on their way to a post
// (waiting for the base's lock, or half appended to it); the note is
// removed; one log line each.
void SettleLeftovers(const BoardConfig& config, int node,
                     const std::string& work_dir,
                     const std::function<void(const std::string&)>& log);

// Keeps a caller's record that the user base would not take in the bad-mail
// folder, as the 1024 bytes of users.dat, so the sysop can put it back. True
// with the file's path; false with a reason.
bool KeepUnsavedRecord(const BoardConfig& config, const host::UserRecord& user,
                       std::string& path, std::string& error);

}  // namespace nuvarion::board
