// Every file, clock and wait of src/ goes through the one environment
// (platform/env.h), so that a test's Env stands in for all of them. This is
// the README's `git grep` held as a test: no raw call of those kinds is left
// outside src/platform (tests left out: a test may set up its files as it
// likes).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace nuvarion::testing {
namespace {

namespace fs = std::filesystem;

// The same pattern as the README's command, in ECMAScript spelling.
const std::regex kRawCall(
    R"re(\b(stat|lstat|open|fopen|opendir|mkdir|unlink|rename|remove|time|localtime|localtime_r|gmtime|gmtime_r|sleep|usleep|nanosleep|realpath|getcwd|chdir|chmod|mktime|readlink)\s*\(|this_thread::sleep_for|steady_clock::now|system_clock::now)re");

bool IsTest(const std::string& name) {
  return name.size() > 9 && name.substr(name.size() - 9) == "_test.cpp";
}

// "file:line: text" for every raw call, by file below src/.
std::vector<std::pair<std::string, std::string>> RawCalls(const fs::path& src) {
  std::vector<std::pair<std::string, std::string>> hits;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
    const std::string file = fs::relative(entry.path(), src).generic_string();
    if (file.rfind("platform/", 0) == 0 || IsTest(file)) continue;
    std::ifstream in(entry.path());
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      if (std::regex_search(line, kRawCall)) {
        hits.emplace_back(
            file, "src/" + file + ":" + std::to_string(number) + ": " + line);
      }
    }
  }
  return hits;
}

TEST(RawCalls, NoneOutsidePlatform) {
  const fs::path src = fs::path(NUVARION_SOURCE_DIR) / "src";
  ASSERT_TRUE(fs::is_directory(src / "platform"));
  std::ostringstream raw;
  for (const auto& [file, hit] : RawCalls(src)) raw << hit << "\n";
  EXPECT_EQ(raw.str(), "") << "go through platform/env.h instead";
}

// The pattern finds what it is for, and leaves the Env's own names alone.
TEST(RawCalls, PatternTellsRawCallsFromTheEnvs) {
  for (const char* raw :
       {"  if (::stat(p.c_str(), &st) == 0)", "std::time(nullptr)",
        "::localtime_r(&t, &tm);", "usleep (5000);",
        "auto t = std::chrono::steady_clock::now();",
        "std::this_thread::sleep_for(pause);", "::rename(a, b)",
        "std::FILE* f = std::fopen(path, \"rb\");",
        "if (::chdir(dir.c_str()) != 0)", "::realpath(p, buf)"}) {
    EXPECT_TRUE(std::regex_search(std::string(raw), kRawCall)) << raw;
  }
  for (const char* clean :
       {"struct stat st;", "env.SleepFor(pause);", "platform::StatOf(path)",
        "FormatLocalTime(now, \"%Y\")", "if (file.is_open())",
        "platform::RenameFile(a, b, e)", "CurrentEnv().NowSeconds()",
        "platform::MakeDirectory(d, e)"}) {
    EXPECT_FALSE(std::regex_search(std::string(clean), kRawCall)) << clean;
  }
}

}  // namespace
}  // namespace nuvarion::testing
