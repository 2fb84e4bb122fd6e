// Each subcommand takes its own argument list: argv[0] is its name.
// Results: 0 success, 1 a failure the command reports, 2 bad usage or a
// board that cannot be read.
#pragma once

namespace nuvarion::app {

int InitCommand(int argc, char** argv);
int RunCommand(int argc, char** argv);
int UserCommand(int argc, char** argv);
int DemoCommand(int argc, char** argv);
int CheckCommand(int argc, char** argv);
int AnswersCommand(int argc, char** argv);
int WhoCommand(int argc, char** argv);
int MsgCommand(int argc, char** argv);

}  // namespace nuvarion::app
