// Each subcommand takes its own argument list: argv[0] is its name.
// Results: 0 success, 1 a failure the command reports, 2 bad usage or a
// board that cannot be read.
#pragma once

#include <string>

#include "app/command_line.h"
#include "board/config/board_config.h"

namespace nuvarion::app {

int InitCommand(int argc, char** argv);
int RunCommand(int argc, char** argv);
int UserCommand(int argc, char** argv);
int DemoCommand(int argc, char** argv);
int CheckCommand(int argc, char** argv);
int AnswersCommand(int argc, char** argv);
int ApplicationsCommand(int argc, char** argv);
int ApplicationsApproveCommand(int argc, char** argv);
int ApplicationsDenyCommand(int argc, char** argv);
int ReviewCommand(int argc, char** argv);
int WhoCommand(int argc, char** argv);
int MsgCommand(int argc, char** argv);
int UserListCommand(int argc, char** argv);
int UserSetCommand(int argc, char** argv);
int UserDeleteCommand(int argc, char** argv);
int DoorCommand(int argc, char** argv);
int FtnCommand(int argc, char** argv);

// Their options and usage, one table each, beside the command.
extern const CommandSyntax kInitCommand;
extern const CommandSyntax kRunCommand;
extern const CommandSyntax kDemoCommand;
extern const CommandSyntax kUserDumpCommand;
extern const CommandSyntax kUserShowCommand;
extern const CommandSyntax kUserImportCommand;
extern const CommandSyntax kUserListCommand;
extern const CommandSyntax kUserSetCommand;
extern const CommandSyntax kUserDeleteCommand;
extern const CommandSyntax kCheckCommand;
extern const CommandSyntax kAnswersCommand;
extern const CommandSyntax kApplicationsCommand;
extern const CommandSyntax kApplicationsApproveCommand;
extern const CommandSyntax kApplicationsDenyCommand;
extern const CommandSyntax kReviewCommand;
extern const CommandSyntax kWhoCommand;
extern const CommandSyntax kMsgListCommand;
extern const CommandSyntax kMsgReadCommand;
extern const CommandSyntax kDoorCommand;
extern const CommandSyntax kFtnScanCommand;
extern const CommandSyntax kFtnTossCommand;

// --board DIR, the same on every command that reads a board.
inline constexpr OptionSyntax kBoardOption{
    "board", 'b', "DIR", "a board directory",
    "the board's directory (made by nuvarion init)"};

// Reads the board.ini of DIR for `command` ("msg", "user import"); false
// after one line on standard error, "nuvarion COMMAND: reason".
bool LoadBoardFor(const char* command, const std::string& dir,
                  board::BoardConfig& config);

}  // namespace nuvarion::app
