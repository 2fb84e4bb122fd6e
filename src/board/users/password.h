// Callers' passwords as the user base keeps them: a salted yescrypt hash
// from libxcrypt's crypt(3), never the password itself.
#pragma once

#include <string>
#include <string_view>

namespace nuvarion::board {

// The fewest characters a caller's password may have.
inline constexpr int kPasswordMin = 6;
// The most the password field takes.
inline constexpr int kPasswordMax = 40;

// A new yescrypt hash of `password` with a fresh random salt ("$y$..."). False
// with a reason when libxcrypt cannot make one (no randomness, no yescrypt).
bool HashPassword(std::string_view password, std::string& hash,
                  std::string& error);

// True when `password` is the one `hash` was made from. The hashes are
// compared in time that does not depend on where they differ; a hash that is
// empty or not one crypt(3) made never matches.
bool PasswordMatches(std::string_view password, const std::string& hash);

// What the password column of a record made by `nuvarion door` holds: the
// host board vouched for that caller, who chose no password here. Like a
// locked account's "!" in /etc/shadow it is no hash and matches no
// password, so nobody takes the record over by typing the name at --logon
// (unless the sysop allows door callers to log on, DoorCallersLogOn).
inline constexpr char kDoorCallerMark[] = "!door";

// Overwrites a password held in memory, so that it lingers nowhere once used.
void Forget(std::string& password);

}  // namespace nuvarion::board
