// Makes a directory the process's current directory for one scope, as the
// board does with a node's work directory while the module runs.
#pragma once

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace nuvarion::testing {

class CurrentDir {
 public:
  explicit CurrentDir(const std::string& dir) {
    char buf[PATH_MAX];
    if (::getcwd(buf, sizeof buf) == nullptr)
      throw std::runtime_error("getcwd");
    previous_ = buf;
    if (::chdir(dir.c_str()) != 0) throw std::runtime_error("chdir " + dir);
  }
  ~CurrentDir() {
    if (::chdir(previous_.c_str()) != 0) std::abort();
  }
  CurrentDir(const CurrentDir&) = delete;
  CurrentDir& operator=(const CurrentDir&) = delete;

 private:
  std::string previous_;
};

}  // namespace nuvarion::testing
