// `nuvarion run`: runs the module once for one caller on this process's
// standard input and output.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "app/run_session.h"
#include "app/subcommands.h"

namespace nuvarion::app {
namespace {

bool ParseDate(const std::string& text, host::DateRecord& out) {
  int y, m, d;
  char tail;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3)
    return false;
  if (y < 1900 || y > 2155 || m < 1 || m > 12 || d < 1 || d > 31) return false;
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  if (d > kDays[m - 1] || (m == 2 && d == 29 && !leap)) return false;
  out.day = static_cast<uint8_t>(d);
  out.month = static_cast<uint8_t>(m);
  out.year = static_cast<uint8_t>(y - 1900);
  return true;
}

}  // namespace

int RunCommand(int argc, char** argv) {
  SessionOptions opt;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "nuvarion run: %s needs a value\n", name);
        return nullptr;
      }
      return argv[++i];
    };
    if (a == "--board") {
      const char* v = value("--board");
      if (!v) return 2;
      opt.board_dir = v;
    } else if (a == "--user") {
      const char* v = value("--user");
      if (!v) return 2;
      opt.user = v;
    } else if (a == "--node") {
      const char* v = value("--node");
      if (!v) return 2;
      if (std::strcmp(v, "auto") == 0) {
        opt.node = 0;
      } else {
        char* end = nullptr;
        long n = std::strtol(v, &end, 10);
        if (*v == '\0' || *end != '\0' || n < 1 || n > 999) {
          std::fprintf(stderr, "nuvarion run: --node needs a number from 1 to 999 or auto\n");
          return 2;
        }
        opt.node = static_cast<int>(n);
      }
    } else if (a == "--language") {
      const char* v = value("--language");
      if (!v) return 2;
      opt.language = v;
      opt.language_given = true;
    } else if (a == "--today") {
      const char* v = value("--today");
      if (!v) return 2;
      if (!ParseDate(v, opt.today)) {
        std::fprintf(stderr, "nuvarion run: --today needs a real date as YYYY-MM-DD\n");
        return 2;
      }
      opt.today_given = true;
    } else if (a == "--raw") {
      opt.raw = true;
    } else if (a == "--fast") {
      opt.fast = true;
    } else if (a == "--no-send") {
      opt.send_files = false;
    } else if (a == "--cp437") {
      opt.cp437 = true;
    } else if (a == "--telnet") {
      opt.telnet = true;
    } else if (a == "--logon") {
      opt.logon = true;
    } else {
      std::fprintf(stderr, "nuvarion run: unknown option '%s'\n", a.c_str());
      return 2;
    }
  }
  if (opt.board_dir.empty()) {
    std::fprintf(stderr, "nuvarion run: --board DIR is required\n");
    return 2;
  }
  if (opt.user.empty() && !opt.logon) {
    std::fprintf(stderr, "nuvarion run: --user NAME is required\n");
    return 2;
  }
  std::string error;
  int rc = RunSession(opt, error);
  if (rc != 0) std::fprintf(stderr, "nuvarion run: %s\n", error.c_str());
  return rc;
}

}  // namespace nuvarion::app
