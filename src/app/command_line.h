// The one option parser of every `nuvarion` command. Its rules:
//  - long options `--name value` and `--name=value`, flags `--name`;
//  - the short forms listed in a command's table (`-h` on every command);
//  - options and operands in any order; `--` ends the options;
//  - `-h`/`--help` prints the command's usage on standard output (exit 0);
//  - an unknown option, a missing value or a value given to a flag is named
//    in one line on standard error (exit 2), e.g.
//    "nuvarion run: unknown option --nodes (see nuvarion run --help)".
// A command checks the values itself and reports a bad one with BadValue(),
// so every message about a value reads the same.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nuvarion::app {

struct OptionSyntax {
  const char* name;   // "board" is written --board
  char short_name;    // 0: none
  const char* value;  // the value's name in the usage ("DIR"); nullptr: a flag
  const char* wants;  // what the value must be: "--node wants " + wants
  const char* help;   // the option's line in the usage
};

struct CommandSyntax {
  const char* name;      // as typed after "nuvarion": "run", "user show"
  const char* synopsis;  // what follows the name in the usage line
  const char* about;     // what the command does, one sentence
  std::vector<OptionSyntax> options;  // -h/--help is added to every command
};

// What the command line held, once parsed.
class Arguments {
 public:
  bool Has(std::string_view name) const;
  // The value given last for the option; nullptr when it was not given.
  const std::string* Value(std::string_view name) const;
  const std::vector<std::string>& operands() const { return operands_; }

 private:
  friend std::optional<int> ParseArguments(const CommandSyntax&, int, char**,
                                           Arguments&);
  std::vector<std::pair<std::string, std::string>> given_;  // name, value
  std::vector<std::string> operands_;
};

// Parses argv[1..argc) (argv[0] is the command's own name) into `args`.
// nullopt: go on with the command. Otherwise the status to exit with: 0
// after the usage was printed for --help, 2 after an error line.
std::optional<int> ParseArguments(const CommandSyntax& syntax, int argc,
                                  char** argv, Arguments& args);

// "nuvarion <name>: <what> (see nuvarion <name> --help)" on standard
// error; returns 2.
int UsageError(const CommandSyntax& syntax, const std::string& what);

// "nuvarion run: --node wants a number from 1 to 999 or "auto", not "x""
// on standard error, from the option's `wants`; returns 2.
int BadValue(const CommandSyntax& syntax, std::string_view option,
             std::string_view value);

// The option's value. When it was not given (or given empty), reports
// "--board DIR is required" and returns nullptr: the command exits 2.
const std::string* RequiredValue(const CommandSyntax& syntax,
                                 const Arguments& args, std::string_view name);

// Checks that there are as many operands as `names` (the last `optional`
// of them may be left out). Reports the first missing or extra one and
// returns 2; nullopt when the count is right.
std::optional<int> CheckOperands(const CommandSyntax& syntax,
                                 const Arguments& args,
                                 std::initializer_list<const char*> names,
                                 size_t optional = 0);

// The command's usage text, as --help prints it.
std::string UsageText(const CommandSyntax& syntax);

// A command with its own commands ("user dump", "msg list").
struct Subcommand {
  const CommandSyntax* syntax;        // syntax->name is "<group> <name>"
  int (*run)(int argc, char** argv);  // argv[0] is the subcommand's name
};

// Finds the subcommand (the first operand; options before it are passed
// on) and runs it with the other arguments. --help before a subcommand
// lists the subcommands; a mistyped one gets "did you mean".
int RunSubcommand(const char* group, const char* about,
                  std::initializer_list<Subcommand> subcommands, int argc,
                  char** argv);

// Digits only, as a number from `low` to `high`; nullopt otherwise (a sign,
// a blank, trailing text, too large).
std::optional<long> NumberIn(std::string_view text, long low, long high);

// The name among `names` closest to `typed` (a typing slip away: one or
// two letters wrong, missing, extra or swapped); "" when none is.
std::string ClosestName(std::string_view typed,
                        const std::vector<std::string>& names);

// `text` for a message, control bytes written as \xNN so an argument can
// never drive the terminal; Quoted() also puts it in double quotes.
std::string Escaped(std::string_view text);
std::string Quoted(std::string_view text);

}  // namespace nuvarion::app
