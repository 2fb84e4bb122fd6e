#include "sysop/bad_mail_answers.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "board/common/calendar.h"
#include "board/common/cp437.h"
#include "board/messages/bad_mail.h"
#include "platform/dos_path.h"
#include "platform/file.h"
#include "platform/file_names.h"
#include "platform/time_format.h"

namespace nuvarion::sysop {
namespace {

constexpr std::string_view kReportSubject = "New User";
const std::string kReportHeading = std::string(board::kKeptReport) + " of ";
const std::string kTranscriptHeading =
    std::string(board::kKeptTranscript) + " of ";
constexpr std::string_view kHeadingEnd = board::kKeptHeadingEnd;
constexpr std::string_view kOnNode = " on node ";
constexpr std::string_view kExtension = ".msg";

// The next CR LF line of `text` (a lone LF ends one too), taken off it.
std::string_view NextLine(std::string_view& text) {
  const size_t lf = text.find('\n');
  std::string_view line = text.substr(0, lf);
  text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

std::string Utf8(std::string_view cp437) { return board::Cp437ToUtf8(cp437); }

void TakeLines(const ReportView& report, Application& out) {
  for (const auto& [question, answer] : report.lines)
    out.lines.push_back(ReportLine{Utf8(question), Utf8(answer)});
}

// The caller named in a heading: "<prefix><caller> on node N<kHeadingEnd>".
bool HeadingCaller(std::string_view heading, std::string_view prefix,
                   std::string& caller) {
  if (!heading.starts_with(prefix) || !heading.ends_with(kHeadingEnd))
    return false;
  heading.remove_prefix(prefix.size());
  const size_t on = heading.rfind(kOnNode);
  if (on == std::string_view::npos) return false;
  caller = std::string(heading.substr(0, on));
  return true;
}

BadMailContent ParsePost(std::string_view text, Application& out) {
  std::string_view subject, reason;
  bool has_subject = false;
  for (std::string_view line = NextLine(text); !line.empty();
       line = NextLine(text)) {
    if (line.starts_with(board::kKeptPostArea)) {
      out.area = 0;
      for (char c : line.substr(sizeof board::kKeptPostArea - 1)) {
        if (c < '0' || c > '9' || out.area > 99999) break;
        out.area = out.area * 10 + (c - '0');
      }
    } else if (line.starts_with(board::kKeptPostSubject)) {
      subject = line.substr(sizeof board::kKeptPostSubject - 1);
      has_subject = true;
    } else if (line.starts_with(board::kKeptPostReason)) {
      reason = line.substr(sizeof board::kKeptPostReason - 1);
    }
  }
  if (!has_subject || subject != kReportSubject) return BadMailContent::kOther;
  ReportView report;
  if (!ParseReportBody(text, report)) return BadMailContent::kNotInLayout;
  out.caller = Utf8(report.caller);
  out.status = kNotStored;
  out.detail = Utf8(reason);
  TakeLines(report, out);
  return BadMailContent::kApplication;
}

BadMailContent ParseKeptReport(std::string caller, std::string_view body,
                               Application& out) {
  ReportView report;
  switch (ParseReportPrefix(body, report)) {
    case ReportEnd::kNotReport:
      return BadMailContent::kNotInLayout;
    case ReportEnd::kWhole:
      out.status = kNeverPosted;
      break;
    case ReportEnd::kCutShort:
      out.status = caller == board::kEarlierCaller ? kSessionDied : kLeftEarly;
      break;
  }
  // The report names the caller even where the heading cannot.
  out.caller =
      Utf8(report.caller.empty() ? std::string_view(caller) : report.caller);
  TakeLines(report, out);
  return BadMailContent::kApplication;
}

BadMailContent ParseTranscript(const std::string& caller, std::string_view body,
                               Application& out) {
  out.caller = Utf8(caller);
  out.status = kNeverPosted;
  while (!body.empty()) {
    const std::string_view line = NextLine(body);
    if (line.empty()) continue;
    const size_t colon = line.find(" : ");
    if (colon == std::string_view::npos) return BadMailContent::kNotInLayout;
    out.lines.push_back(
        ReportLine{Utf8(line.substr(0, colon)), Utf8(line.substr(colon + 3))});
  }
  return BadMailContent::kApplication;
}

// "YYYYMMDD-HHMMSS" at the start of a name the board gave, as a date; the
// file's time of change for a name it did not.
std::string KeptDate(const std::string& name, const std::string& path) {
  auto digits = [&](size_t from, size_t n) {
    return name.size() >= from + n &&
           std::all_of(name.begin() + from, name.begin() + from + n,
                       [](char c) { return c >= '0' && c <= '9'; });
  };
  if (digits(0, 8) && name.size() > 8 && name[8] == '-' && digits(9, 6)) {
    return name.substr(0, 4) + "-" + name.substr(4, 2) + "-" +
           name.substr(6, 2) + " " + name.substr(9, 2) + ":" +
           name.substr(11, 2) + ":" + name.substr(13, 2);
  }
  const platform::FileInfo info = platform::StatOf(path);
  if (info.kind == platform::FileKind::kNone) return "";
  return platform::FormatLocalTime(static_cast<std::time_t>(info.modified),
                                   "%Y-%m-%d %H:%M:%S");
}

}  // namespace

BadMailContent ParseBadMail(std::string_view bytes, Application& out) {
  // A DOS text file: a Ctrl-Z ends it.
  bytes = bytes.substr(0, bytes.find('\x1A'));
  std::string_view rest = bytes;
  const std::string_view first = NextLine(rest);
  if (first.starts_with(board::kKeptPostArea)) return ParsePost(bytes, out);
  std::string caller;
  if (HeadingCaller(first, kTranscriptHeading, caller) ||
      HeadingCaller(first, kReportHeading, caller)) {
    // An empty line divides the heading from what was kept.
    if (!rest.empty() && NextLine(rest) != "")
      return BadMailContent::kNotInLayout;
    return first.starts_with(kTranscriptHeading)
               ? ParseTranscript(caller, rest, out)
               : ParseKeptReport(caller, rest, out);
  }
  return BadMailContent::kOther;
}

bool ReadBadMailApplications(const board::BoardConfig& board,
                             const AnswerFilter& filter,
                             std::vector<Application>& out,
                             std::vector<std::string>& notes) {
  const std::string& dir = board.bad_dir;
  const std::string shown =
      dir.starts_with(board.dir) ? dir.substr(board.dir.size()) : dir;
  // The board's one directory search: ordinary files only, so a FIFO or a
  // folder someone named *.msg is passed over, never read.
  std::vector<std::string> names;
  for (const std::string& path :
       platform::FindFiles(dir + "*" + std::string(kExtension)))
    names.push_back(path.substr(path.rfind('/') + 1));

  const std::string since =
      filter.since ? board::FormatDate(*filter.since) : "";
  bool ok = true;
  // Oldest first. The name holds the second a file was kept in; files kept
  // in one second (one caller after another, on several nodes) go by when
  // they were written, which the file's time holds to the nanosecond: the
  // process id in the name says nothing of the order.
  struct Found {
    Application a;
    std::int64_t written = 0;  // the file's last change, for ties
    std::int64_t written_ns = 0;
  };
  std::vector<Found> found;
  for (const std::string& name : names) {
    const std::string path = dir + name;
    std::string bytes;
    platform::FileError error;
    if (!platform::ReadWholeFile(path, bytes, error)) {
      notes.push_back(error.text);
      ok = false;
      continue;
    }
    Application a;
    switch (ParseBadMail(bytes, a)) {
      case BadMailContent::kOther:
        continue;
      case BadMailContent::kNotInLayout:
        notes.push_back(shown + name +
                        ": new-user answers, but not in the layout the board "
                        "keeps them in; left out");
        continue;
      case BadMailContent::kApplication:
        break;
    }
    a.date = KeptDate(name, path);
    a.file = shown + name;
    if (!since.empty() && a.date.substr(0, 10) < since) continue;
    if (filter.area != 0 && a.area != 0 && a.area != filter.area) continue;
    const platform::FileInfo info = platform::StatOf(path);
    found.push_back(Found{std::move(a), info.modified, info.modified_ns});
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const Found& x, const Found& y) {
                     if (x.a.date != y.a.date) return x.a.date < y.a.date;
                     if (x.written != y.written) return x.written < y.written;
                     return x.written_ns < y.written_ns;
                   });
  for (Found& f : found) out.push_back(std::move(f.a));
  return ok;
}

}  // namespace nuvarion::sysop
