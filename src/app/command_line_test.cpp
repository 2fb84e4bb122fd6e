// The command line of the real program: --help everywhere, one-line errors
// with exit 2, "did you mean", and the option rules every command shares.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include "tests/support/board_fixture.h"

namespace nuvarion::app {
namespace {

using testing::ProcessResult;
using testing::TestBoard;

std::string FirstLine(const std::string& text) {
  return text.substr(0, text.find('\n'));
}

// "@" in an argument stands for the demo board's directory (with its slash).
TEST(CommandLineTest, EveryCommandAnswersTheSameWay) {
  TestBoard board;
  const struct {
    std::vector<std::string> args;
    int exit_code;
    const char* out;  // first line of standard output ("" for none)
    const char* err;  // first line of standard error ("" for none)
  } cases[] = {
      // --help and -h: the usage on standard output, exit 0.
      {{"--help"}, 0, "usage: nuvarion --version", ""},
      {{"-h"}, 0, "usage: nuvarion --version", ""},
      {{"help"}, 0, "usage: nuvarion --version", ""},
      {{"init", "--help"}, 0, "usage: nuvarion init DIR [--sysop NAME]", ""},
      {{"run", "--help"},
       0,
       "usage: nuvarion run --board DIR (--user NAME | --logon) "
       "[--node N|auto] [--language NAME] [--today YYYY-MM-DD] [--raw] "
       "[--fast] [--no-send] [--cp437|--utf8] [--telnet]",
       ""},
      {{"run", "--board", "@", "-h"},
       0,
       "usage: nuvarion run --board DIR (--user NAME | --logon) "
       "[--node N|auto] [--language NAME] [--today YYYY-MM-DD] [--raw] "
       "[--fast] [--no-send] [--cp437|--utf8] [--telnet]",
       ""},
      {{"demo", "--help"}, 0, "usage: nuvarion demo [DIR]", ""},
      {{"user", "--help"}, 0, "usage: nuvarion user dump --board DIR NAME", ""},
      {{"user", "show", "--help"},
       0,
       "usage: nuvarion user show --board DIR NAME",
       ""},
      {{"user", "dump", "-h"},
       0,
       "usage: nuvarion user dump --board DIR NAME",
       ""},
      {{"user", "import", "-h"},
       0,
       "usage: nuvarion user import --board DIR [--replace] FILE...",
       ""},
      {{"msg", "--help"}, 0, "usage: nuvarion msg list --board DIR AREA", ""},
      {{"msg", "list", "--help"},
       0,
       "usage: nuvarion msg list --board DIR AREA",
       ""},
      {{"msg", "read", "--help"},
       0,
       "usage: nuvarion msg read --board DIR AREA NUMBER",
       ""},
      {{"who", "--help"}, 0, "usage: nuvarion who --board DIR", ""},
      {{"check", "--help"},
       0,
       "usage: nuvarion check --board DIR [--json]",
       ""},
      {{"answers", "-h"},
       0,
       "usage: nuvarion answers --board DIR [--area N] [--since YYYY-MM-DD] "
       "[--format csv|json|jsonl|text] [--incomplete]",
       ""},
      {{"applications", "--help"},
       0,
       "usage: nuvarion applications --board DIR [--area N] "
       "[--since YYYY-MM-DD] "
       "[--pending] [--state STATE] [--caller NAME] "
       "[--format text|csv|json|jsonl]",
       ""},
      {{"applications", "approve", "--help"},
       0,
       "usage: nuvarion applications approve --board DIR [--as PRESET] NAME",
       ""},
      {{"--version"},
       0,
       "nuvarion 2.20\xC3\x9F"
       "1",
       ""},

      // Mistyped commands and subcommands.
      {{"chekc"},
       2,
       "",
       "nuvarion: unknown command \"chekc\"; did you mean \"check\"?"},
      {{"ru", "--board", "@"},
       2,
       "",
       "nuvarion: unknown command \"ru\"; did you mean \"run\"?"},
      {{"bogus"},
       2,
       "",
       "nuvarion: unknown command \"bogus\" (see nuvarion --help)"},
      {{"--bogus"},
       2,
       "",
       "nuvarion: unknown option --bogus (see nuvarion --help)"},
      {{}, 2, "", "usage: nuvarion --version"},
      {{"user", "shwo", "--board", "@", "x"},
       2,
       "",
       "nuvarion user: unknown command \"shwo\"; did you mean \"show\"?"},
      {{"msg", "lsit", "--board", "@", "1"},
       2,
       "",
       "nuvarion msg: unknown command \"lsit\"; did you mean \"list\"?"},
      {{"user", "rename", "--board", "@", "x"},
       2,
       "",
       "nuvarion user: unknown command \"rename\" (see nuvarion user --help)"},
      {{"user", "dleete", "--board", "@", "x"},
       2,
       "",
       "nuvarion user: unknown command \"dleete\"; did you mean \"delete\"?"},
      {{"user", "--board", "@"},
       2,
       "",
       "nuvarion user: missing command: dump, show, import, list, set or "
       "delete (see "
       "nuvarion user --help)"},

      // Unknown options, missing and bad values.
      {{"run", "--nodes", "2"},
       2,
       "",
       "nuvarion run: unknown option --nodes (see nuvarion run --help)"},
      {{"run", "--board", "@", "--user", "X", "-x"},
       2,
       "",
       "nuvarion run: unknown option -x (see nuvarion run --help)"},
      {{"run", "--board", "@", "--user", "X", "--node", "x"},
       2,
       "",
       "nuvarion run: --node wants a number from 1 to 999 or \"auto\", not "
       "\"x\""},
      {{"run", "--board", "@", "--user", "X", "--node=1000"},
       2,
       "",
       "nuvarion run: --node wants a number from 1 to 999 or \"auto\", not "
       "\"1000\""},
      {{"run", "--board", "@", "--user", "X", "--node"},
       2,
       "",
       "nuvarion run: --node wants a number from 1 to 999 or \"auto\" "
       "(see nuvarion run --help)"},
      {{"run", "--board", "@", "--user", "X", "--today", " 2026-01-05"},
       2,
       "",
       "nuvarion run: --today wants a real date as YYYY-MM-DD, not \" "
       "2026-01-05\""},
      {{"run", "--board", "@", "--user", "X", "--today=2026-1-5"},
       2,
       "",
       "nuvarion run: --today wants a real date as YYYY-MM-DD, not "
       "\"2026-1-5\""},
      {{"run", "--board", "@", "--user", "X", "--today", "1979-12-31"},
       2,
       "",
       "nuvarion run: --today takes the years 1980 to 2079, not \"1979-12-31\" "
       "(see nuvarion run --help)"},
      {{"run", "--board", "@", "--user", "X", "--raw=yes"},
       2,
       "",
       "nuvarion run: --raw takes no value (see nuvarion run --help)"},
      {{"run", "--board", "@", "--user", "X", "extra"},
       2,
       "",
       "nuvarion run: unexpected argument \"extra\" (see nuvarion run --help)"},
      {{"run", "--board", "@", "--user", "X", "--utf8", "--cp437"},
       2,
       "",
       "nuvarion run: --cp437 and --utf8 exclude each other (see nuvarion run "
       "--help)"},
      {{"run", "--user", "X"},
       2,
       "",
       "nuvarion run: --board DIR is required (see nuvarion run --help)"},
      {{"answers", "--board", "@", "--since", "2026-1-5"},
       2,
       "",
       "nuvarion answers: --since wants a real date as YYYY-MM-DD, not "
       "\"2026-1-5\""},
      {{"answers", "--board", "@", "--since=2026-13-01"},
       2,
       "",
       "nuvarion answers: --since wants a real date as YYYY-MM-DD, not "
       "\"2026-13-01\""},
      {{"answers", "--board", "@", "--format", "xml"},
       2,
       "",
       "nuvarion answers: --format wants csv, json, jsonl or text, not "
       "\"xml\""},
      {{"answers", "--board", "@", "--incomplete=yes"},
       2,
       "",
       "nuvarion answers: --incomplete takes no value (see nuvarion answers "
       "--help)"},
      {{"applications", "--board", "@", "--format", "xml"},
       2,
       "",
       "nuvarion applications: --format wants text, csv, json or jsonl, not "
       "\"xml\""},
      {{"applications", "--board", "@", "--area", "0"},
       2,
       "",
       "nuvarion applications: --area wants an area number, not \"0\""},
      {{"answers", "--board", "@", "--area", "-1"},
       2,
       "",
       "nuvarion answers: --area wants an area number, not \"-1\""},
      {{"answers", "--board", "@", "--area"},
       2,
       "",
       "nuvarion answers: --area wants an area number (see nuvarion answers "
       "--help)"},
      {{"check", "--board", "@", "--xml"},
       2,
       "",
       "nuvarion check: unknown option --xml (see nuvarion check --help)"},
      {{"check"},
       2,
       "",
       "nuvarion check: --board DIR is required (see nuvarion check --help)"},
      {{"who", "--board"},
       2,
       "",
       "nuvarion who: --board wants a board directory (see nuvarion who "
       "--help)"},
      {{"init"},
       2,
       "",
       "nuvarion init: DIR is missing (see nuvarion init --help)"},
      {{"init", "@a", "@b"},
       2,
       "",
       "nuvarion init: unexpected argument \"@b\" "
       "(see nuvarion init --help)"},
      {{"demo", "--fast"},
       2,
       "",
       "nuvarion demo: unknown option --fast (see nuvarion demo --help)"},
      {{"user", "show", "--board", "@"},
       2,
       "",
       "nuvarion user show: NAME is missing (see nuvarion user show --help)"},
      {{"user", "import", "--board", "@"},
       2,
       "",
       "nuvarion user import: FILE is missing (see nuvarion user import "
       "--help)"},
      {{"msg", "read", "--board", "@", "1", "0"},
       2,
       "",
       "nuvarion msg read: NUMBER wants a message number, not \"0\" "
       "(see nuvarion msg read --help)"},
      {{"run", "--board", "@", "--user", "X", "--node", "1\x1b[2J"},
       2,
       "",
       "nuvarion run: --node wants a number from 1 to 999 or \"auto\", not "
       "\"1\\x1B[2J\""},

      // --name=value, options after operands, "--" ends the options.
      {{"check", "--board=@"},
       0,
       "No problems found in board.ini, NUVARION.INI, NUVDEU.INI, "
       "text/WELCOME.TXT and text/WILLKOMM.TXT.",
       ""},
      {{"check", "--json", "--board=@"},
       0,
       "{\"files\":[\"board.ini\",\"NUVARION.INI\",\"NUVDEU.INI\",\"text/"
       "WELCOME.TXT\","
       "\"text/WILLKOMM.TXT\"],"
       "\"errors\":0,\"warnings\":0,\"problems\":[]}",
       ""},
      {{"answers", "--board=@", "--format=csv", "--area=1",
        "--since=2000-01-01"},
       0,
       "caller,date,question,answer,origin\r",
       ""},
      {{"msg", "list", "2", "--board=@"}, 0, "Area 2: Welcome (local)", ""},
      {{"msg", "--board", "@", "list", "2"}, 0, "Area 2: Welcome (local)", ""},
      // -b is --board for every command that reads a board.
      {{"msg", "list", "2", "-b", "@"}, 0, "Area 2: Welcome (local)", ""},
      {{"answers", "-b", "@", "--format=csv"},
       0,
       "caller,date,question,answer,origin\r",
       ""},
      {{"check", "-b", "@"},
       0,
       "No problems found in board.ini, NUVARION.INI, "
       "NUVDEU.INI, text/WELCOME.TXT and text/WILLKOMM.TXT.",
       ""},
      {{"who", "-b", "@"}, 0, "Nobody is on line.", ""},
      {{"applications", "-b", "@"}, 0, "No applications.", ""},
      // The board without its option: the option is named.
      {{"msg", "list", "bbs", "1"},
       2,
       "",
       "nuvarion msg list: --board DIR is required (is \"bbs\" the board? "
       "write -b \"bbs\") (see nuvarion msg list --help)"},
      {{"user", "show", "--board", "@", "--", "--help"},
       1,
       "",
       "nuvarion user: no user named --help"},
      {{"who", "--board", "@", "--", "x"},
       2,
       "",
       "nuvarion who: unexpected argument \"x\" (see nuvarion who --help)"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv = {testing::NuvarionBinary()};
    std::string shown;
    for (std::string arg : c.args) {
      shown += " " + arg;
      for (size_t at; (at = arg.find('@')) != std::string::npos;)
        arg.replace(at, 1, board.dir());
      argv.push_back(arg);
    }
    SCOPED_TRACE("nuvarion" + shown);
    std::string expected_err = c.err;
    for (size_t at; (at = expected_err.find('@')) != std::string::npos;)
      expected_err.replace(at, 1, board.dir());
    const ProcessResult r = testing::RunProcess(argv, "");
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    EXPECT_EQ(FirstLine(r.out), c.out);
    EXPECT_EQ(FirstLine(r.err), expected_err);
    // An error is one line; a request for help writes nothing to stderr.
    if (c.exit_code == 2 && !c.args.empty()) {
      EXPECT_EQ(r.err, expected_err + "\n");
    }
  }
}

// The options as a command sees them, through the parser itself.
TEST(CommandLineTest, ParsesLongOptionsValuesAndOperands) {
  const CommandSyntax syntax{"t",
                             "",
                             "A test.",
                             {{"board", 0, "DIR", "a directory", "the board"},
                              {"verbose", 'v', nullptr, nullptr, "more"}}};
  const struct {
    std::vector<const char*> argv;
    const char* board;  // nullptr: not given
    bool verbose;
    std::vector<std::string> operands;
  } cases[] = {
      {{"--board", "a"}, "a", false, {}},
      {{"--board=a"}, "a", false, {}},
      {{"--board=a=b"}, "a=b", false, {}},
      {{"--board="}, "", false, {}},
      {{"--board", "--verbose"},
       "--verbose",
       false,
       {}},  // a value may look like anything
      {{"--board", "a", "--board", "b"},
       "b",
       false,
       {}},  // the last one counts
      {{"x", "-v", "y"}, nullptr, true, {"x", "y"}},
      {{"-", "--verbose"}, nullptr, true, {"-"}},
      {{"--", "--board", "a", "-v"}, nullptr, false, {"--board", "a", "-v"}},
  };
  for (const auto& c : cases) {
    std::vector<char*> argv = {const_cast<char*>("t")};
    for (const char* a : c.argv) argv.push_back(const_cast<char*>(a));
    SCOPED_TRACE(c.argv.empty() ? "" : c.argv[0]);
    Arguments args;
    ASSERT_EQ(ParseArguments(syntax, static_cast<int>(argv.size()), argv.data(),
                             args),
              std::nullopt);
    const std::string* board = args.Value("board");
    ASSERT_EQ(board != nullptr, c.board != nullptr);
    if (board != nullptr) {
      EXPECT_EQ(*board, c.board);
    }
    EXPECT_EQ(args.Has("verbose"), c.verbose);
    EXPECT_EQ(args.operands(), c.operands);
  }
}

TEST(CommandLineTest, ClosestNameIsATypingSlipAway) {
  const std::vector<std::string> names = {"init", "check", "answers", "run",
                                          "user", "demo",  "who",     "msg"};
  const struct {
    const char* typed;
    const char* closest;
  } cases[] = {
      {"chekc", "check"},
      {"chek", "check"},
      {"checks", "check"},
      {"answres", "answers"},
      {"rnu", "run"},
      {"usr", "user"},
      {"dmeo", "demo"},
      {"Run", "run"},
      {"xyz", ""},
      {"x", ""},
      {"", ""},
      {"checkers", ""},
      {"ms", "msg"},
      {"whom", "who"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(ClosestName(c.typed, names), c.closest);
  }
}

}  // namespace
}  // namespace nuvarion::app
