// Asking the two question sets and the yes/no gate between them.
#pragma once

#include <string_view>

#include "module_base/module.h"
#include "module_base/question_set.h"

namespace nuvarion {

// Shortest and longest answer a question may be configured for. A length
// outside this range is clamped into it, so that a question that must be
// answered always can be, and no answer outgrows its 25 characters.
inline constexpr int kMinLength = 1;
inline constexpr int kMaxLength = kAnswerMax;

// Input modes run from 0 (any text) to this; any other mode reads as 0.
inline constexpr int kHighestMode = 4;

// How a question's keys are read. These are the module's only reading of
// them; `nuvarion check` calls them too, so that what it tells the sysop is
// what a caller meets. Each takes the value as the key's read gives it.

// What ForceAnswerN (bForceAnswerN) says. Only the first character counts,
// in either case. A missing key asks once; that is the caller's choice of
// defaults, not the value's, and stays with AskQuestionSet.
enum class ForceRule {
  kAskOnce,        // N: asked once, an empty answer is taken
  kUntilAnswered,  // Y: asked again until the answer is not empty
  kNotAsked,       // anything else, an empty value too: never asked, the
                   // answer stays empty (the question is still reported)
};
ForceRule ForceRuleOf(std::string_view value);

// The longest answer lengthN allows: its number (as atoi reads it, so no
// number is 0) clamped to kMinLength..kMaxLength. A missing key gives
// kDefaultLength.
int AnswerLength(std::string_view value);

// The input mode inputmodeN means: its number (as atoi reads it) when that
// is 0 to kHighestMode, else 0. A missing key also means 0.
int InputModeOf(std::string_view value);

// Runs the nine question turns of `set` in order: reads each question's
// keys from ActiveIni, asks it under its force rule and writes its report
// line. ReportFile must be open for writing.
void AskQuestionSet(Module& m, QuestionSet& set);

// Asks BOOLQUESTION; on yes either hands the caller to Kalmir (key KALMIR
// present) or asks the follow-up set and applies its profile keys.
void FollowUpGate(Module& m);

}  // namespace nuvarion
