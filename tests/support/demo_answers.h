// What the tests answer to the questionnaire of the demo board that
// `nuvarion init` lays out: one caller's answers to the nine main
// questions, with the prompts a terminal shows for them.
#pragma once

#include <string>

namespace nuvarion::testing {

struct DemoAnswer {
  const char* prompt;  // as the caller's screen shows it
  const char* typed;
};

inline constexpr DemoAnswer kDemoMainAnswers[] = {
    {"Your real name : ", "Ann Caller"},
    {"Street and number : ", "Main Street 1"},
    {"Postal code and city : ", "12345 Springfield"},
    {"State or province : ", "Oregon"},
    {"Country : ", "usa"},
    {"Voice telephone number : ", "+1 555 0100"},
    {"Year of birth : ", "1990"},
    {"Where did you hear of this board? : ", "A friend"},
    {"What do you like to talk about? : ", "Retro computing"},
};

// The nine main answers, a line each, as a script types them.
inline std::string MainAnswers() {
  std::string lines;
  for (const DemoAnswer& a : kDemoMainAnswers)
    lines += std::string(a.typed) + "\n";
  return lines;
}

// The whole demo questionnaire: the main answers, no to the follow-up
// gate, Enter (yes, the default) to both download offers.
inline std::string DemoAnswers() { return MainAnswers() + "n\n\n\n"; }

}  // namespace nuvarion::testing
