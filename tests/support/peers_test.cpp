// The peer rule that .ci/run relies on: CI=true turns a missing peer into a
// failure; and the lookup of peer programs on PATH.
#include "tests/support/peers.h"

#include <gtest/gtest-spi.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <optional>

#include "tests/support/scripted_host.h"

namespace nuvarion::testing {
namespace {

// Sets (or with nullptr unsets) an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  ~ScopedEnv() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(Peers, OnlyCiTrueCountsAsCi) {
  const struct {
    const char* value;
    bool ci;
  } cases[] = {{nullptr, false}, {"", false},  {"true", true},
               {"TRUE", false},  {"1", false}, {"false", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    ScopedEnv ci("CI", c.value);
    EXPECT_EQ(UnderCi(), c.ci);
  }
}

void NeedAProgramNobodyHas() {
  ScopedEnv ci("CI", "true");
  NUVARION_NEED_PROGRAMS("sh", "nuvarion-no-such-peer");
}

TEST(Peers, MissingPeerFailsUnderCi) {
  EXPECT_FATAL_FAILURE(NeedAProgramNobodyHas(),
                       "missing peer: nuvarion-no-such-peer not installed");
}

TEST(Peers, ProgramsAreFoundOnPathWhenExecutable) {
  TempDir dir;
  dir.Write("tool", "#!/bin/sh\n");
  ASSERT_EQ(::chmod((dir.path() + "tool").c_str(), 0755), 0);
  dir.Write("plain", "not executable");
  dir.Write("folder/inside", "");
  const std::string path =
      "/nonexistent:" + dir.path().substr(0, dir.path().size() - 1);
  ScopedEnv env("PATH", path.c_str());
  EXPECT_EQ(FindProgram("tool"), dir.path() + "tool");
  EXPECT_TRUE(OnPath("tool"));
  EXPECT_EQ(FindProgram("plain"), "");
  EXPECT_EQ(FindProgram("folder"), "");
  EXPECT_EQ(MissingPrograms({"tool", "plain", "none"}), "plain, none");
  EXPECT_EQ(MissingPrograms({"tool"}), "");
}

}  // namespace
}  // namespace nuvarion::testing
