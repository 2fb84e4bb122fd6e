#include "board/messages/jam/base_exists.h"

#include <cerrno>

#include "platform/env.h"

namespace nuvarion::board::jam {

bool BaseExists(const std::string& base) {
  platform::FileInfo info;
  return platform::CurrentEnv().Stat(base + ".jhr", info) == 0 ||
         errno != ENOENT;
}

}  // namespace nuvarion::board::jam
