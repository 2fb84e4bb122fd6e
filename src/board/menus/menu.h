// The board's menu functions that modules call through HostMenuFunction.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "board/config/board_config.h"
#include "board/terminal/caller_io.h"
#include "board/users/user_base.h"
#include "host/records.h"

namespace nuvarion::board {

// The caller as menu function 60 hands them to a companion module. Without
// a record (tests of the bare function) no record is saved or read back and
// no drop file is written.
struct ModuleCaller {
  host::UserRecord* user = nullptr;  // the record the module writes into
  UserBase* users = nullptr;
  int node = 1;
  std::string work_dir;  // the node's directory, ending with '/'
};

struct MenuContext {
  const BoardConfig& config;
  CallerIo& io;
  std::function<void(const std::string&)> log;  // one system log line
  bool fast = false;                            // --fast: no waiting
  // False on a console whose terminal speaks no ZMODEM (the demo): a
  // download is offered and logged, not sent.
  bool send_files = true;
  ModuleCaller caller{};
};

// The names menu function 15 tries in the text directory, in this order:
// the screen name with each of these appended.
inline constexpr const char* kScreenExtensions[] = {"", ".ANS", ".AVT", ".ASC"};

// 15: shows a screen from the board's text directory: the name as given, or
// with .ANS, .AVT or .ASC. Display stops at a Ctrl-Z.
void MenuShowScreen(MenuContext& ctx, std::string_view name);

// 32: "/F=<file> /T /I": sends the file to the caller.
void MenuDownload(MenuContext& ctx, std::string_view parameter);

// The files menu function 32 sends for `file` (a name or a DOS pattern,
// relative to the current directory): the directory search the offer made,
// so whatever the offer found is sent, sorted; none when nothing matches. A
// name without wildcards sends one file: the one it names as written when
// that exists, else the first the search found.
std::vector<std::string> DownloadFiles(const std::string& file);

// 60: runs a companion module from the PEX directory with its arguments, as
// boards run doors: the caller's record is saved before and read back after
// (so the module sees the answers just given and its own changes stay),
// DOOR.SYS and DOOR32.SYS are in the node directory while it runs, and its
// environment names the caller, the node and the board. A parameter whose
// leading words name a file with blanks in its path is that file: the
// longest such prefix wins, the rest are the arguments.
void MenuRunModule(MenuContext& ctx, std::string_view parameter);

}  // namespace nuvarion::board
