#include "board/session/session_end.h"

#include "board/messages/bad_mail.h"
#include "platform/file_names.h"
#include "platform/link_names.h"
#include "platform/text_file.h"

namespace nuvarion::board {
namespace {

constexpr char kReportFile[] = "NUVARION.TMP";

// Only a file the module made is the board's to clear: a link or a folder
// in its place is the sysop's and stays.
using platform::IsPlainFile;

bool Removed(const std::string& path) {
  platform::FileError ignored;
  return platform::RemoveFile(path, ignored);
}

std::string Heading(const SessionEnd& end, const char* what) {
  return std::string(what) + " of " + end.caller + " on node " +
         std::to_string(end.node) + kKeptHeadingEnd + "\r\n\r\n";
}

// True when the answers left in the work folder are in the bad-mail folder
// now (or there were none).
// `own`: the session settles its own end and has its transcript of the
// answers.
bool KeepLeftReport(const BoardConfig& config, const SessionEnd& end, bool own,
                    bool& kept,
                    const std::function<void(const std::string&)>& log) {
  kept = false;
  const std::string report = end.work_dir + kReportFile;
  if (!IsPlainFile(report)) return true;
  std::string bytes;
  if (!platform::ReadBinaryFile(report, bytes)) {
    log("board: " + report + " cannot be read; it stays where it is");
    return false;
  }
  // A report file the module could not write into (a full disk) holds no
  // answers: no line may send the sysop to it; the transcript has them.
  // (A dead session's may be empty only because the module's buffer died
  // with it; kept, it still shows the sysop that someone was there.)
  if (own && bytes.empty()) {
    platform::CurrentEnv().Remove(report);
    return true;
  }
  std::string path, error;
  if (!KeepBadMail(config.bad_dir, Heading(end, kKeptReport) + bytes, path,
                   error)) {
    log("board: the answers of " + end.caller + " stay in " + report +
        " and cannot be kept in the bad-mail folder (" + error +
        "); the next caller on node " + std::to_string(end.node) +
        " overwrites them");
    return false;
  }
  Removed(report);
  log("board: the answers of " + end.caller +
      " that were not delivered are kept in " + path);
  kept = true;
  return true;
}

// A pending mark with the report file gone: the answers were whole in
// MSGTMP and not yet stored when the session died. True when nothing is
// left to keep.
bool KeepPendingDraft(const BoardConfig& config, const SessionEnd& dead,
                      const std::function<void(const std::string&)>& log) {
  const std::string draft = dead.work_dir + "MSGTMP";
  std::string bytes;
  if (!IsPlainFile(draft) || !platform::ReadBinaryFile(draft, bytes) ||
      bytes.empty()) {
    log("board: the answers of " + dead.caller + " on node " +
        std::to_string(dead.node) +
        " were on their way to the sysop when the session died, but " + draft +
        " holds nothing; they are in no file");
    return true;
  }
  std::string path, error;
  if (!KeepBadMail(config.bad_dir, Heading(dead, kKeptReport) + bytes, path,
                   error)) {
    log("board: the answers of " + dead.caller + " stay in " + draft +
        ", not posted when the session died, and cannot be kept in the "
        "bad-mail folder (" +
        error + "); the next caller on node " + std::to_string(dead.node) +
        " overwrites them");
    return false;
  }
  platform::CurrentEnv().Remove(draft);
  log("board: the answers of " + dead.caller +
      " were not yet posted when the session died (they were in " + draft +
      "); they are kept in " + path);
  return true;
}

}  // namespace

void SettleSession(const BoardConfig& config, const SessionEnd& end,
                   const std::function<void(const std::string&)>& log) {
  const std::string note = config.dir + "userdoes." + std::to_string(end.node);
  if (IsPlainFile(note) && Removed(note)) {
    log("board: node " + std::to_string(end.node) +
        " is free again; its activity note is removed");
  }

  // The session settles its own answers below, from what it saw.
  platform::CurrentEnv().Remove(end.work_dir + kReportPendingFile);

  bool kept = false;
  KeepLeftReport(config, end, true, kept, log);
  if (kept || end.transcript.empty() || end.report_delivered) return;
  std::string path, error;
  if (KeepBadMail(config.bad_dir,
                  Heading(end, kKeptTranscript) + end.transcript, path,
                  error)) {
    log("board: the answers of " + end.caller +
        " reached no report; the board's own copy is kept in " + path);
  } else {
    log("board: the answers of " + end.caller +
        " reached no report and cannot be kept (" + error + ")");
  }
}

void SettleLeftovers(const BoardConfig& config, int node,
                     const std::string& work_dir,
                     const std::function<void(const std::string&)>& log) {
  SessionEnd dead;
  dead.node = node;
  dead.work_dir = work_dir;
  dead.caller = kEarlierCaller;
  const std::string mark = work_dir + kReportPendingFile;
  // The heading names no caller: the report itself does, and `answers`
  // tells a dead session's answers by it.
  const bool pending = IsPlainFile(mark);
  bool kept = false;
  const bool report_left = IsPlainFile(work_dir + kReportFile);
  const bool settled = report_left
                           ? KeepLeftReport(config, dead, false, kept, log)
                       : pending ? KeepPendingDraft(config, dead, log)
                                 : true;
  // Kept for the next session to try again when the answers could not be
  // moved.
  if (pending && settled) platform::CurrentEnv().Remove(mark);
  const std::string note = config.dir + "userdoes." + std::to_string(node);
  if (IsPlainFile(note) && Removed(note)) {
    log("board: node " + std::to_string(node) +
        " was left by a session that died; its activity note is removed");
  }
}

bool KeepUnsavedRecord(const BoardConfig& config, const host::UserRecord& user,
                       std::string& path, std::string& error) {
  return KeepBadMail(
      config.bad_dir,
      std::string(reinterpret_cast<const char*>(user.data()), user.size()),
      path, error, ".usr");
}

}  // namespace nuvarion::board
