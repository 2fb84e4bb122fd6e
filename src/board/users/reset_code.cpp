#include "board/users/reset_code.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

#include "board/users/password.h"

namespace nuvarion::board {
namespace {

constexpr char kAlphabet[] = "23456789ABCDEFGHJKMNPQRSTUVWXYZ";  // 31 signs
constexpr size_t kSigns = sizeof kAlphabet - 1;

// The form that is hashed: capitals, no blanks or dashes.
std::string Plain(std::string_view typed) {
  std::string plain;
  for (char c : typed) {
    if (c == ' ' || c == '-' || c == '\t') continue;
    plain += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return plain;
}

}  // namespace

bool MakeResetCode(std::string& code, std::string& hash, std::string& error) {
  code.clear();
  while (code.size() < 9) {
    if (code.size() == 4) code += '-';
    unsigned char byte = 0;
    if (::getrandom(&byte, 1, 0) != 1) {
      if (errno == EINTR) continue;
      error = std::string("no randomness for a code: ") + std::strerror(errno);
      return false;
    }
    // Bytes past the last whole round of the alphabet would favour its
    // first signs.
    if (byte >= 256 - 256 % kSigns) continue;
    code += kAlphabet[byte % kSigns];
  }
  std::string plain = Plain(code);
  const bool made = HashPassword(plain, hash, error);
  Forget(plain);
  return made;
}

bool ResetCodeMatches(std::string_view typed, const std::string& hash) {
  std::string plain = Plain(typed);
  const bool right = !plain.empty() && PasswordMatches(plain, hash);
  Forget(plain);
  return right;
}

}  // namespace nuvarion::board
