#include "questionnaire/question_sets.h"

#include <algorithm>
#include <string>

#include "account/handoffs.h"
#include "host/host.h"
#include "module_base/choose_ini.h"
#include "module_base/screen.h"
#include "platform/decimal.h"
#include "platform/letter_case.h"
#include "questionnaire/profile.h"
#include "questionnaire/report.h"

namespace nuvarion {

using namespace host;

namespace {

ForceRule ReadForce(const Module& m, const QuestionSet& set, int n) {
  std::string value;
  if (!ReadKey(m, set.keys->force, value, n)) return ForceRule::kAskOnce;
  return ForceRuleOf(value);
}

// The question text is always a value of the prompt, never its format.
void ShowPrompt(const std::string& text) {
  HostPrint("\n\n\x07%s : \x06", text.c_str());
}

void Ask(Question& q, int mode) {
  ShowPrompt(q.text);
  HostInputField(q.AnswerText, q.length, mode);
  // A host that hands back more than it was allowed to must not widen the
  // report's columns or a record field.
  if (q.AnswerText.size() > static_cast<size_t>(q.length))
    q.AnswerText.resize(static_cast<size_t>(q.length));
}

}  // namespace

ForceRule ForceRuleOf(std::string_view value) {
  const char first = value.empty() ? '\0' : platform::AsciiUpper(value[0]);
  if (first == 'N') return ForceRule::kAskOnce;
  if (first == 'Y') return ForceRule::kUntilAnswered;
  return ForceRule::kNotAsked;
}

int AnswerLength(std::string_view value) {
  return std::clamp(platform::DecimalValue(value), kMinLength, kMaxLength);
}

int InputModeOf(std::string_view value) {
  const int mode = platform::DecimalValue(value);
  return mode < 0 || mode > kHighestMode ? 0 : mode;
}

void AskQuestionSet(Module& m, QuestionSet& set) {
  for (int n = 1; n <= kQuestionsPerSet; ++n) {
    Question& q = set.questions[n];
    q.AnswerText.clear();

    std::string length;
    q.length = kDefaultLength;
    if (ReadKey(m, set.keys->length, length, n)) {
      q.length = static_cast<int16_t>(AnswerLength(length));
    }

    std::string& mode = m.ModeTable[n];
    // assign(1, '0'), not = "0": the literal trips GCC 12's -Wrestrict at -O3.
    if (!ReadKey(m, set.keys->input_mode, mode, n)) {
      mode.assign(1, '0');
    }
    // The table keeps the text as written when its number is a mode (a text
    // without a number reads as 0 and is kept); any other becomes "0".
    const int mode_value = InputModeOf(mode);
    if (mode_value != platform::DecimalValue(mode)) mode.assign(1, '0');

    if (!ReadKey(m, set.keys->question, q.text, n)) {
      q.text.clear();
      continue;
    }

    switch (ReadForce(m, set, n)) {
      case ForceRule::kAskOnce:
        Ask(q, mode_value);
        break;
      case ForceRule::kUntilAnswered:
        do {
          Ask(q, mode_value);
        } while (q.AnswerText.empty());
        break;
      case ForceRule::kNotAsked:
        break;
    }
    WriteReportLine(m, q.text, q.AnswerText);
  }
}

void FollowUpGate(Module& m) {
  std::string question;
  if (!ReadKey(m, keys::kBoolQuestion, question)) return;
  ShowPrompt(question);
  if (HostAskYesNo(0) != 1) return;

  std::string kalmir;
  if (ReadKey(m, keys::kKalmir, kalmir)) {
    RunKalmir();
    return;
  }
  ShowHeader();
  AskQuestionSet(m, m.FollowUpSet);
  ApplyFollowUpProfile(m);
}

}  // namespace nuvarion
