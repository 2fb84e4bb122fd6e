// The two question sets and the input-mode table they share.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "module_base/config_keys.h"

namespace nuvarion {

inline constexpr int kQuestionsPerSet = kLastQuestion;
inline constexpr int kAnswerMax = 25;
inline constexpr int kDefaultLength = 25;

struct Question {
  std::string text;  // as many characters as the question key keeps
  int16_t length = kDefaultLength;
  std::string AnswerText;  // at most kAnswerMax characters
};

struct QuestionSet {
  // lengthN, inputmodeN, questionN, ForceAnswerN, or their b-prefixed
  // follow-up keys.
  const QuestionSetKeys* keys = &kMainSetKeys;
  std::array<Question, kQuestionsPerSet + 1> questions;  // 1 to 9 used

  const std::string& Answer(int n) const { return questions[n].AnswerText; }
};

// One input-mode text ("0" to "4") per question number, 1 to 9 used.
using ModeTableType = std::array<std::string, kQuestionsPerSet + 1>;

inline QuestionSet MakeMainSet() { return QuestionSet{&kMainSetKeys, {}}; }
inline QuestionSet MakeFollowUpSet() {
  return QuestionSet{&kFollowUpSetKeys, {}};
}

}  // namespace nuvarion
