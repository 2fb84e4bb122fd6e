// `nuvarion applications`: every new caller's answers, wherever they are:
// the "New User" reports in the message areas (as `answers` reads them) and
// the answers the board kept in its bad-mail folder (bad_mail_answers.h),
// each with whether it reached the sysop.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "board/config/board_config.h"
#include "sysop/answers_export.h"
#include "sysop/bad_mail_answers.h"

namespace nuvarion::sysop {

// An application as the listing hands it out, in UTF-8: the fields of an
// Application, as views that hold only during the call they are handed to.
struct ApplicationView {
  std::string_view caller;
  std::string_view date;
  std::string_view status;
  std::string_view detail;
  std::string_view file;
  std::string_view origin;
  std::span<const AnswerLine> lines;
  bool printable_ascii = false;  // as in ReportRows
  std::string_view state = {};
  std::string_view state_detail = {};
};

// The views of `a`; its lines are put into `lines`.
ApplicationView ViewOf(const Application& a, std::vector<AnswerLine>& lines);

// Hands each application to `sink`, oldest first: the reports of the
// message base in the order `answers` writes them, and the bad-mail ones
// each before the first report that is later than it
// (or of the same second). False when an area,
// a message or a bad-mail file could not be read (named in `notes`);
// everything readable is still delivered. Only the bad-mail applications
// are held in memory. `sink` may fill in what the base does not hold (the
// state) with views of its own.
bool ListApplications(const board::BoardConfig& board,
                      const AnswerFilter& filter,
                      const std::function<void(ApplicationView&)>& sink,
                      std::vector<std::string>& notes);

// One block for the sysop's terminal: the caller and date, the status (with
// why and the bad-mail file), then "question: answer" lines with the
// answers in one column; control bytes escaped.
void AppendApplicationText(std::string& out,
                           const ApplicationView& application);
void AppendApplicationText(std::string& out, const Application& application);

// One row per answer, each with the application's status. With
// `keep_empty`, an application without answers gets one row with an empty
// question and answer, so that a list of applications does not lose it.
void AppendApplicationRows(AnswerWriter& writer, std::string& out,
                           const ApplicationView& application, bool keep_empty);
void AppendApplicationRows(AnswerWriter& writer, std::string& out,
                           const Application& application, bool keep_empty);

}  // namespace nuvarion::sysop
