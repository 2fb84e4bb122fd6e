#include "board/users/password.h"

#include <crypt.h>
#include <string.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace nuvarion::board {
namespace {

// crypt_data is 32 KiB: kept off the stack.
struct Scratch {
  Scratch() { std::memset(&data, 0, sizeof data); }
  ~Scratch() { ::explicit_bzero(&data, sizeof data); }
  crypt_data data;
};

bool Crypt(std::string_view password, const char* setting, std::string& out) {
  // crypt(3) takes a C string: a password holding NUL is not one.
  if (password.find('\0') != std::string_view::npos) return false;
  std::string key(password);
  auto scratch = std::make_unique<Scratch>();
  const char* result =
      ::crypt_rn(key.c_str(), setting, &scratch->data, sizeof scratch->data);
  Forget(key);
  // A failed crypt_rn returns NULL or a string starting with '*'.
  if (result == nullptr || result[0] == '*') return false;
  out = result;
  return true;
}

}  // namespace

bool HashPassword(std::string_view password, std::string& hash,
                  std::string& error) {
  char setting[CRYPT_GENSALT_OUTPUT_SIZE];
  // Count 0: libxcrypt's default cost for yescrypt; the salt from the
  // system's random source.
  if (::crypt_gensalt_rn("$y$", 0, nullptr, 0, setting, sizeof setting) ==
      nullptr) {
    error = std::string("cannot make a password salt: ") + std::strerror(errno);
    return false;
  }
  if (!Crypt(password, setting, hash)) {
    error = std::string("cannot hash the password: ") + std::strerror(errno);
    return false;
  }
  return true;
}

bool PasswordMatches(std::string_view password, const std::string& hash) {
  if (hash.empty() || hash[0] != '$') return false;
  std::string computed;
  if (!Crypt(password, hash.c_str(), computed)) return false;
  // Length first (it is no secret: it follows from the method), then every
  // byte, without stopping at the first difference.
  unsigned char differ = computed.size() == hash.size() ? 0 : 1;
  const size_t n = std::min(computed.size(), hash.size());
  for (size_t i = 0; i < n; ++i)
    differ |= static_cast<unsigned char>(computed[i] ^ hash[i]);
  Forget(computed);
  return differ == 0;
}

void Forget(std::string& password) {
  if (!password.empty()) ::explicit_bzero(password.data(), password.size());
  password.clear();
}

}  // namespace nuvarion::board
