// The board's one strict number: what a command-line value, a drop file's
// line, a date's field or a caller's typed choice must be. Digits only, at
// least one, no sign, no blanks, nothing after; the value in [low, high].
// (The module keeps atoi's leniency for what it reads: platform/decimal.h.)
#pragma once

#include <optional>
#include <string_view>

namespace nuvarion::platform {

// nullopt for anything else, a number too large for any range included.
std::optional<long long> ParseNumber(std::string_view text, long long low,
                                     long long high);

}  // namespace nuvarion::platform
