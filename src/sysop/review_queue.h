// What the sysop's review (`nuvarion review`) shows of each pending
// application: the answers from the journal, where and when it came, how
// long the questionnaire took, and notes that call for a closer look.
#pragma once

#include <string>
#include <vector>

#include "board/config/board_config.h"
#include "board/users/user_base.h"

namespace nuvarion::sysop {

struct ReviewItem {
  std::string name;  // code page 437, as the record holds it
  board::ApplicationInfo application;
  std::vector<board::JournalAnswer> answers;
  // "another application from 192.0.2.7: Bob Caller (pending)", "a name
  // within two letters of Bob Caler's"; UTF-8.
  std::vector<std::string> notes;
  bool settled = false;  // approved or denied in this review
  std::string outcome;   // what the review did with it, UTF-8
};

// The pending applications, the one that finished first first. False with
// a reason when the user base cannot be read.
bool LoadReview(board::UserBase& users, std::vector<ReviewItem>& items,
                std::string& error);

// One screen for the sysop's terminal (UTF-8, ANSI): the application at
// `index` of `items`, the presets by number and the keys; `message` is the
// line under it (the last verdict, a refusal). Control bytes of callers'
// texts are escaped.
std::string ReviewScreen(const std::vector<ReviewItem>& items, size_t index,
                         const std::vector<board::ValidationPreset>& presets,
                         const std::string& message);

}  // namespace nuvarion::sysop
