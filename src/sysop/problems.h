// What the configuration check finds, and how it is shown: lines a sysop
// reads, or JSON for scripts. Texts are UTF-8 (INI values are converted from
// code page 437 before they go into a text).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace nuvarion::sysop {

enum class Severity {
  kError,    // runs end early, or the report never reaches the sysop
  kWarning,  // a setting does not do what it says
};

struct Problem {
  Severity severity = Severity::kWarning;
  std::string file;  // as shown: relative to the board directory when inside it
  int line = 0;      // 1-based; 0 for a file as a whole (a key that is missing)
  std::string key;   // the key concerned, "" when none
  std::string text;  // one sentence or two, in the sysop's words
};

// Worst first; within a severity, in the order of `files` (files not named
// there last) and by line. Stable, so problems of one line keep the order
// they were found in.
void SortWorstFirst(std::vector<Problem>& problems,
                    const std::vector<std::string>& files);

// One line per problem, then a count:
//   error    NUVARION.INI line 12: MSGAREA 7 is not ...
std::string FormatText(const std::vector<Problem>& problems,
                       const std::vector<std::string>& files_read);

// {"files":[...],"errors":N,"warnings":N,"problems":[{...}]}
std::string FormatJson(const std::vector<Problem>& problems,
                       const std::vector<std::string>& files_read);

// A JSON string literal, quotes included. Input must be UTF-8.
std::string JsonString(const std::string& utf8);
// The same, appended to `out` (an export's row grows in one buffer).
void AppendJsonString(std::string& out, std::string_view utf8);

}  // namespace nuvarion::sysop
