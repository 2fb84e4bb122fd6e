// A scratch folder of the fuzzing process, for targets whose code reads
// files: made once under $TMPDIR (`make run` points it at the build folder).
#pragma once

#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <string_view>

namespace nuvarion::fuzz {

inline const std::string& ScratchDir() {
  static const std::string dir = [] {
    const char* tmp = getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr ? tmp : "/tmp") + "/nuvarion-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) abort();
    return pattern + "/";
  }();
  return dir;
}

// Replaces the file at `path` with `bytes`.
inline void WriteFile(const std::string& path, std::string_view bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  if (f == nullptr) abort();
  if (!bytes.empty() &&
      fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())
    abort();
  fclose(f);
}

}  // namespace nuvarion::fuzz
