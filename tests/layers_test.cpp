// The rooms of src/ and what each may include, held against every #include
// of the code (tests left out: a test may reach what it tests). The same
// rules stand in the README's layer list.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace nuvarion::testing {
namespace {

namespace fs = std::filesystem;

// The room of a path below src/: its first folder, and for board/ its
// first two.
std::string RoomOf(const std::string& path) {
  const size_t slash = path.find('/');
  if (slash == std::string::npos) return path;
  const std::string top = path.substr(0, slash);
  if (top != "board") return top;
  const size_t next = path.find('/', slash + 1);
  return next == std::string::npos ? top : path.substr(0, next);
}

bool IsBoardRoom(const std::string& room) {
  return room.rfind("board/", 0) == 0;
}

// What each room may include besides itself.
bool MayInclude(const std::string& from, const std::string& to) {
  static const std::map<std::string, std::set<std::string>> kRules = {
      {"host", {}},
      {"platform", {}},
      {"module_base", {"host", "platform"}},
      {"account", {"module_base", "host", "platform"}},
      {"messaging", {"module_base", "host", "platform"}},
      // The follow-up gate hands the caller to the companion module.
      {"questionnaire", {"account", "module_base", "host", "platform"}},
      {"run",
       {"questionnaire", "messaging", "account", "module_base", "host",
        "platform"}},
      // The session runs the module through its entry and reads the
      // module's key table for the languages and the logon welcome.
      {"session", {"run", "module_base", "host", "platform"}},
      {"sysop",
       {"questionnaire", "messaging", "account", "module_base", "host",
        "platform"}},
  };
  if (from == "app") return to != "app";
  if (IsBoardRoom(from))
    return IsBoardRoom(to) || to == "host" || to == "platform";
  if ((from == "session" || from == "sysop") && IsBoardRoom(to)) return true;
  const auto rule = kRules.find(from);
  return rule != kRules.end() && rule->second.count(to) != 0;
}

struct Include {
  std::string file;  // below src/
  std::string target;
};

std::vector<Include> ReadIncludes(const fs::path& src) {
  static const std::regex kInclude(R"re(^\s*#\s*include\s+"([^"]+)")re");
  std::vector<Include> all;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    const std::string name = entry.path().filename().string();
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
    if (name.size() > 9 && name.substr(name.size() - 9) == "_test.cpp")
      continue;
    const std::string file = fs::relative(entry.path(), src).generic_string();
    std::ifstream in(entry.path());
    std::string line;
    std::smatch match;
    while (std::getline(in, line)) {
      if (std::regex_search(line, match, kInclude)) {
        all.push_back({file, match[1].str()});
      }
    }
  }
  return all;
}

TEST(Layers, EveryIncludeKeepsToItsRoomsRules) {
  const fs::path src = fs::path(NUVARION_SOURCE_DIR) / "src";
  const std::vector<Include> includes = ReadIncludes(src);
  ASSERT_GT(includes.size(), 100u);
  std::vector<std::string> broken;
  for (const Include& inc : includes) {
    const std::string from = RoomOf(inc.file);
    const std::string to = RoomOf(inc.target);
    if (from != to && !MayInclude(from, to)) {
      broken.push_back("src/" + inc.file + " includes " + inc.target);
    }
  }
  std::ostringstream out;
  for (const std::string& line : broken) out << line << "\n";
  EXPECT_TRUE(broken.empty()) << out.str();
}

TEST(Layers, NoFolderCycle) {
  const fs::path src = fs::path(NUVARION_SOURCE_DIR) / "src";
  std::map<std::string, std::set<std::string>> edges;
  for (const Include& inc : ReadIncludes(src)) {
    const std::string from = RoomOf(inc.file);
    const std::string to = RoomOf(inc.target);
    if (from != to && inc.target.find('/') != std::string::npos &&
        inc.target.rfind("tests/", 0) != 0) {
      edges[from].insert(to);
    }
  }
  // Depth-first search; a room met again on the current path closes a cycle.
  std::map<std::string, int> state;  // 1 on the path, 2 done
  std::vector<std::string> path;
  std::string cycle;
  std::function<void(const std::string&)> visit = [&](const std::string& room) {
    state[room] = 1;
    path.push_back(room);
    for (const std::string& next : edges[room]) {
      if (!cycle.empty()) break;
      if (state[next] == 1) {
        for (const std::string& r : path) cycle += r + " -> ";
        cycle += next;
      } else if (state[next] == 0) {
        visit(next);
      }
    }
    path.pop_back();
    state[room] = 2;
  };
  for (const auto& [room, targets] : edges) {
    if (state[room] == 0) visit(room);
  }
  EXPECT_EQ(cycle, "");
}

}  // namespace
}  // namespace nuvarion::testing
