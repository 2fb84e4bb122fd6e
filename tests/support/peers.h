// Real peers the tests talk to: lrzsz, node with the npm package
// fidonet-jam, crashmail. Outside CI a missing peer skips the test with its
// reason; under CI=true (where .ci/run installs every peer) it fails.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace nuvarion::testing {

bool UnderCi();

// True when `program` is an executable on PATH.
bool OnPath(const std::string& program);

// The fidonet-jam package that `npm ci` in tests/interop installs, when
// node can load it; "" otherwise.
std::string FidonetJamModule();

}  // namespace nuvarion::testing

#define REQUIRE_PEER(available, why)                                   \
  do {                                                                 \
    if (!(available)) {                                                \
      if (::nuvarion::testing::UnderCi()) FAIL() << "missing peer: " << (why); \
      GTEST_SKIP() << "skipped: " << (why);                            \
    }                                                                  \
  } while (0)
