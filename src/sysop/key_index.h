// Which key of the questionnaire's table (run/config_keys.h) a sysop meant
// by a key the questionnaire does not read.
#pragma once

#include <string>
#include <string_view>

#include "module_base/config_keys.h"

namespace nuvarion::sysop {

struct KeyGuess {
  enum Kind {
    kExact,       // a key the module reads
    kLetterCase,  // a known key in other letter case
    kBadNumber,   // a numbered key with a number outside 1 to 9
    kTypo,        // one or two letters away from a known key
    kUnknown,     // nothing like any key
  };
  Kind kind = kUnknown;
  std::string known;  // the key meant (the stem with kBadNumber)
};

KeyGuess GuessKey(std::string_view key);

// Edits (insert, delete, replace, swap of neighbours) between two names,
// letter case ignored.
int NameDistance(std::string_view a, std::string_view b);

}  // namespace nuvarion::sysop
