// Every key the questionnaire reads from its INI files, with the file it is
// read from and the number of characters kept, and a way to tell a sysop
// which known key a misspelt one was meant to be.
#pragma once

#include <string>
#include <string_view>

namespace nuvarion::sysop {

enum class KeyHome {
  kActive,  // the caller's language file, or NUVARION.INI without one
  kMain,    // always NUVARION.INI, never a language file
};

struct KeySpec {
  const char* name;  // for numbered keys the stem: "question" for question1..9
  bool numbered;
  int limit;         // characters kept; the rest of a longer value is lost
  KeyHome home;
};

inline constexpr int kFirstQuestion = 1;
inline constexpr int kLastQuestion = 9;

// The definition of a key spelt exactly as the module reads it; `number` receives
// the question number of a numbered key (0 otherwise). nullptr if unknown.
const KeySpec* FindKey(std::string_view key, int* number = nullptr);

struct KeyGuess {
  enum Kind {
    kExact,      // a key the module reads
    kLetterCase, // a known key in other letter case
    kBadNumber,  // a numbered key with a number outside 1 to 9
    kTypo,       // one or two letters away from a known key
    kUnknown,    // nothing like any key
  };
  Kind kind = kUnknown;
  std::string known;  // the key meant (the stem with kBadNumber)
};

KeyGuess GuessKey(std::string_view key);

}  // namespace nuvarion::sysop
