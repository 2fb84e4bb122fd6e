// The new users' answers that never reached a message base: the board
// keeps them in its bad-mail folder (board/messages/bad_mail.h), as one of
// three DOS text files, each named "YYYYMMDD-HHMMSS-PID-N.msg" by the time
// it was kept:
//  - a post the board could not store: "Area:", "From:", "To:", "Subject:",
//    maybe "Netmail to:", "Not posted: <reason>", an empty line, the body;
//  - the report file NUVARION.TMP of a session that ended before posting:
//    "The answers of <caller> on node N, not delivered to the sysop", an
//    empty line, the report as far as it was written ("an earlier caller"
//    when a later session found it left behind);
//  - the board's transcript when no report was left at all: "The answers,
//    as the board saw them, of <caller> on node N, not delivered to the
//    sysop", an empty line, one "question : answer" line each.
// Everything else there (records kept as .usr, welcome messages, files the
// sysop put there) is not an application and is passed over.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "board/config/board_config.h"
#include "sysop/answers_export.h"
#include "sysop/report_body.h"

namespace nuvarion::sysop {

// Where an application is, as `applications` and `answers --incomplete`
// write it.
inline constexpr char kReachedSysop[] = "reached the sysop";
inline constexpr char kNotStored[] =
    "in bad mail: the report could not be stored";
inline constexpr char kNeverPosted[] =
    "in bad mail: the report was never posted";
inline constexpr char kLeftEarly[] = "in bad mail: caller left before the end";
inline constexpr char kSessionDied[] =
    "in bad mail: the session died before the end";

struct Application {  // texts in UTF-8
  std::string caller;
  std::string date;    // "YYYY-MM-DD HH:MM:SS", the board's local time
  std::string status;  // one of the texts above
  std::string detail;  // why a post was not stored; "" for the others
  std::string file;    // "badmail/NAME"; "" in a message base
  int area = 0;        // the area posted to; 0 when there was no post
  std::string origin;  // the board's address it came from (AnswerRow)
  std::vector<ReportLine> lines;
  // The application's state in the user base, with when it came to be
  // ("pending since 2024-05-01 14:03"); "" when the base has none.
  std::string state = {};
  std::string state_detail = {};
};

enum class BadMailContent {
  kApplication,
  kOther,        // not a new user's answers
  kNotInLayout,  // a "New User" post or kept report that cannot be read as one
};

// Reads one bad-mail file's bytes (code page 437) into `out`: caller,
// status, detail, area and lines; the date and file are the reader's.
BadMailContent ParseBadMail(std::string_view bytes, Application& out);

// Every application in the board's bad-mail folder from `filter.since` on,
// in the order they were kept. With `filter.area`, a post to another area
// is left out; answers that never became a post have no area and stay.
// A ".msg" file that cannot be read, or a folder that cannot be listed, is
// a line in `notes` and makes the result false; the rest is still read. A
// "New User" file not in its layout is a note too, but no failure. No
// folder at all is no bad mail.
bool ReadBadMailApplications(const board::BoardConfig& board,
                             const AnswerFilter& filter,
                             std::vector<Application>& out,
                             std::vector<std::string>& notes);

}  // namespace nuvarion::sysop
