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
bool KeepLeftReport(const BoardConfig& config, const SessionEnd& end,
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

}  // namespace

void SettleSession(const BoardConfig& config, const SessionEnd& end,
                   const std::function<void(const std::string&)>& log) {
  const std::string note = config.dir + "userdoes." + std::to_string(end.node);
  if (IsPlainFile(note) && Removed(note)) {
    log("board: node " + std::to_string(end.node) +
        " is free again; its activity note is removed");
  }

  bool kept = false;
  KeepLeftReport(config, end, kept, log);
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
  bool kept = false;
  KeepLeftReport(config, dead, kept, log);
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
