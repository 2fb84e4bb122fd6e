// Asking the two question sets and the yes/no gate between them.
#pragma once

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

// Runs the nine question turns of `set` in order: reads each question's
// keys from ActiveIni, asks it under its force rule and writes its report
// line. ReportFile must be open for writing.
void AskQuestionSet(Module& m, QuestionSet& set);

// Asks BOOLQUESTION; on yes either hands the caller to Kalmir (key KALMIR
// present) or asks the follow-up set and applies its profile keys.
void FollowUpGate(Module& m);

}  // namespace nuvarion
