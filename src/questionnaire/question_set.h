// The two question sets and the input-mode table they share.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace nuvarion {

inline constexpr int kQuestionsPerSet = 9;
inline constexpr int kQuestionTextMax = 46;
inline constexpr int kAnswerMax = 25;
inline constexpr int kDefaultLength = 25;

struct Question {
  std::string text;             // at most kQuestionTextMax characters
  int16_t length = kDefaultLength;
  std::string AnswerText;       // at most kAnswerMax characters
};

struct QuestionSet {
  // Key prefix: "" for the main set, "b" for the follow-up set.
  const char* prefix = "";
  // The force key's stem differs in case between the sets: ForceAnswerN and
  // bForceAnswerN, read with different limits.
  const char* force_key = "ForceAnswer";
  int force_limit = 4;
  std::array<Question, kQuestionsPerSet + 1> questions;  // 1 to 9 used

  const std::string& Answer(int n) const { return questions[n].AnswerText; }
};

// One input-mode text ("0" to "4") per question number, 1 to 9 used.
using ModeTableType = std::array<std::string, kQuestionsPerSet + 1>;

inline QuestionSet MakeMainSet() { return QuestionSet{"", "ForceAnswer", 4, {}}; }
inline QuestionSet MakeFollowUpSet() {
  return QuestionSet{"b", "bForceAnswer", 46, {}};
}

}  // namespace nuvarion
