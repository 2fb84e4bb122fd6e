#include "platform/temp_folder.h"

#include <cerrno>
#include <cstring>
#include <random>

#include "platform/env.h"

namespace nuvarion::platform {

std::string MakeTemporaryFolder(const std::string& prefix, FileError& error) {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device seed;
  std::mt19937 pick(seed());
  std::uniform_int_distribution<size_t> letter(0, sizeof kLetters - 2);
  // A taken name is tried again with other letters; mkdtemp gives up at
  // about the same count.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string path = prefix;
    for (int i = 0; i < 6; ++i) path += kLetters[letter(pick)];
    if (CurrentEnv().MakeDir(path, 0700) == 0) return path;
    if (errno != EEXIST) break;
  }
  error.code = errno;
  error.text =
      "cannot make a folder " + prefix + "XXXXXX: " + std::strerror(error.code);
  return "";
}

}  // namespace nuvarion::platform
