// Real peers the tests talk to: lrzsz, node with the npm package
// fidonet-jam, crashmail, tmux, telnet, socat, sshd, inetd. Outside CI a
// missing peer skips the test with its reason; under CI=true (where .ci/run
// installs every peer and exports CI=true) it fails.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nuvarion::testing {

// True when the environment says CI=true (exactly).
bool UnderCi();

// The full path of the executable `program` on PATH, or "".
std::string FindProgram(const std::string& program);
// True when `program` is an executable on PATH.
bool OnPath(const std::string& program);
// A daemon that may sit outside PATH: PATH first, then /usr/sbin and /sbin;
// "" if it is not installed.
std::string FindSystemProgram(const std::string& program);

// The programs of `names` that are not on PATH, comma-separated; "" if none.
std::string MissingPrograms(const std::vector<std::string>& names);

// The fidonet-jam package that `npm ci` in tests/interop installs, when
// node can load it; "" otherwise.
std::string FidonetJamModule();

}  // namespace nuvarion::testing

// In a test body (or a fixture's SetUp): when `available` is false, skips
// the test with `why`, or under CI=true fails it.
#define REQUIRE_PEER(available, why)                                           \
  do {                                                                         \
    if (!(available)) {                                                        \
      if (::nuvarion::testing::UnderCi()) FAIL() << "missing peer: " << (why); \
      GTEST_SKIP() << "skipped: " << (why);                                    \
    }                                                                          \
  } while (0)

// REQUIRE_PEER for programs on PATH: NUVARION_NEED_PROGRAMS("tmux", "telnet").
#define NUVARION_NEED_PROGRAMS(...)                          \
  do {                                                       \
    const std::string missing_programs =                     \
        ::nuvarion::testing::MissingPrograms({__VA_ARGS__}); \
    REQUIRE_PEER(missing_programs.empty(),                   \
                 missing_programs + " not installed");       \
  } while (0)
