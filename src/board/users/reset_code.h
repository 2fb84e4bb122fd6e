// The one-time code a sysop's password reset hands out ("7K2M-9QXD"): the
// caller types it at the next logon before choosing a new password. Only
// its yescrypt hash (password.h) is stored; the code itself is shown once,
// to the sysop, and never written anywhere else.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace nuvarion::board {

// How long a code counts: seven days.
inline constexpr int64_t kResetCodeSeconds = 7 * 24 * 3600;
// The most a caller may type for a code (its 9 characters and some room).
inline constexpr int kResetCodeTyped = 20;

// A new code of eight letters and digits in two groups of four, without
// the ones easily mistaken for another (0 O 1 I L), and its hash. False
// with a reason when the system has no randomness to give.
bool MakeResetCode(std::string& code, std::string& hash, std::string& error);

// True when `typed` is the code of `hash`, letter case, blanks and dashes
// aside.
bool ResetCodeMatches(std::string_view typed, const std::string& hash);

}  // namespace nuvarion::board
