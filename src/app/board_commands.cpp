// `nuvarion user` and `nuvarion demo`.
#include <stdlib.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/demo_board.h"
#include "app/run_session.h"
#include "app/subcommands.h"
#include "board/board_config.h"
#include "board/cp437.h"
#include "board/user_base.h"

namespace nuvarion::app {
namespace {

using host::UserRecord;

// Finds --board DIR among the arguments and collects the rest.
bool SplitBoardOption(int argc, char** argv, std::string& board,
                      std::vector<std::string>& rest) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--board") == 0) {
      if (i + 1 >= argc) return false;
      board = argv[++i];
    } else {
      rest.push_back(argv[i]);
    }
  }
  return !board.empty();
}

void ShowUser(const UserRecord& u) {
  auto text = [&](const char* label, size_t off, size_t width) {
    std::printf("%-16s %s\n", label,
                board::Cp437ToUtf8(u.Text(off, width)).c_str());
  };
  text("Name", UserRecord::kNameOffset, UserRecord::kNameWidth);
  std::printf("%-16s %d\n", "Level", u.Level());
  text("Language", UserRecord::kLanguageOffset, UserRecord::kLanguageWidth);
  text("Address 1", UserRecord::kAddress1Offset, UserRecord::kAddress1Width);
  text("Address 2", UserRecord::kAddress2Offset, UserRecord::kAddress2Width);
  text("Address 3", UserRecord::kAddress3Offset, UserRecord::kAddress3Width);
  text("City", UserRecord::kCityOffset, UserRecord::kCityWidth);
  text("State", UserRecord::kStateOffset, UserRecord::kStateWidth);
  text("Country", UserRecord::kCountryOffset, UserRecord::kCountryWidth);
  text("Company", UserRecord::kCompanyOffset, UserRecord::kCompanyWidth);
  text("Comment", UserRecord::kCommentOffset, UserRecord::kCommentWidth);
  text("Voice phone", UserRecord::kVoicePhoneOffset, UserRecord::kPhoneWidth);
  text("Data phone", UserRecord::kDataPhoneOffset, UserRecord::kPhoneWidth);
  text("Fax", UserRecord::kFaxPhoneOffset, UserRecord::kPhoneWidth);
  std::printf("%-16s %u\n", "Date format", u.Byte(UserRecord::kDateFormatOffset));
  std::printf("%-16s %04d-%02u-%02u\n", "Expires",
              host::DateRecord::FullYear(u.Byte(UserRecord::kExpYearOffset)),
              u.Byte(UserRecord::kExpMonthOffset),
              u.Byte(UserRecord::kExpDayOffset));
  std::printf("%-16s %d\n", "Expiry level", u.ExpLevel());
  std::printf("%-16s %u\n", "Calls", u.Long(UserRecord::kCallsOffset));
}

}  // namespace

int UserCommand(int argc, char** argv) {
  std::string board;
  std::vector<std::string> rest;
  if (!SplitBoardOption(argc, argv, board, rest) || rest.size() != 2 ||
      (rest[0] != "dump" && rest[0] != "show")) {
    std::fprintf(stderr, "usage: nuvarion user dump|show --board DIR NAME\n");
    return 2;
  }
  board::BoardConfig config;
  std::string error;
  if (!board::LoadBoardConfig(board, config, error)) {
    std::fprintf(stderr, "nuvarion user: %s\n", error.c_str());
    return 2;
  }
  board::UserBase users(config.dir);
  UserRecord user;
  std::string name;
  if (!board::Utf8ToCp437(rest[1], name)) name = rest[1];
  if (!users.Find(name, user, error)) {
    std::fprintf(stderr, "nuvarion user: %s\n",
                 error.empty() ? ("no user named " + rest[1]).c_str() : error.c_str());
    return 1;
  }
  if (rest[0] == "dump") {
    std::fwrite(user.data(), 1, user.size(), stdout);
  } else {
    ShowUser(user);
  }
  return 0;
}

int DemoCommand(int argc, char** argv) {
  std::string dir;
  if (argc >= 2) {
    dir = argv[1];
  } else {
    char templ[] = "/tmp/nuvarion-demo-XXXXXX";
    if (::mkdtemp(templ) == nullptr) {
      std::perror("nuvarion demo: mkdtemp");
      return 1;
    }
    dir = templ;
  }
  std::string error;
  if (!LayOutDemoBoard(dir, error)) {
    std::fprintf(stderr, "nuvarion demo: %s\n", error.c_str());
    return 1;
  }
  SessionOptions opt;
  opt.board_dir = dir;
  opt.user = "Demo Caller";
  // A terminal window speaks no ZMODEM: the offers are shown and logged,
  // and nothing is sent.
  opt.send_files = false;
  int rc = RunSession(opt, error);
  if (rc != 0) {
    std::fprintf(stderr, "nuvarion demo: %s\n", error.c_str());
    return rc;
  }
  // Name this very program in the hints, wherever it was started from.
  char self[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  const std::string prog = n > 0 ? std::string(self, static_cast<size_t>(n)) : "nuvarion";
  const char* p = prog.c_str();
  const char* d = dir.c_str();
  std::printf(
      "\n\nThe demo board is in %s\n"
      "(Downloads were offered but not sent: a terminal window speaks no "
      "ZMODEM.)\n"
      "Look at what the run left:\n"
      "  cat %s/system.log\n"
      "  %s user show --board %s \"Demo Caller\"\n"
      "  %s msg list --board %s 1     (the report to the sysop)\n"
      "  %s msg list --board %s 2     (the welcome message)\n"
      "  %s check --board %s          (the configuration, checked)\n"
      "Run it again: %s run --board %s --user \"Another Caller\"\n",
      d, d, p, d, p, d, p, d, p, d, p, d);
  return 0;
}

}  // namespace nuvarion::app
