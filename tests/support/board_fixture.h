// End-to-end support: a demo board made by `nuvarion init` in a temporary
// directory, and a way to run the real binary against it.
#pragma once

#include <string>
#include <vector>

#include "tests/support/scripted_host.h"

namespace nuvarion::testing {

struct ProcessResult {
  int exit_code = -1;  // -1 when killed by a signal
  std::string out;
  std::string err;
};

// Runs `argv` (argv[0] a path) with `input` on standard input, no shell.
ProcessResult RunProcess(const std::vector<std::string>& argv,
                         const std::string& input, const std::string& cwd = "");

// The nuvarion binary under test.
std::string NuvarionBinary();

class TestBoard {
 public:
  TestBoard();  // lays out the demo board; fails the test if it cannot
  const std::string& dir() const { return dir_.path(); }
  const TempDir& files() const { return dir_; }

  // `nuvarion ARGS...`
  ProcessResult Nuvarion(const std::vector<std::string>& args,
                         const std::string& input = "") const;
  // `nuvarion run --board DIR --user USER --raw --fast EXTRA...`
  ProcessResult Run(const std::string& user, const std::string& input,
                    const std::vector<std::string>& extra = {}) const;

  // Replaces NUVARION.INI with `text` (LF line ends become CR LF).
  void WriteIni(const std::string& name, const std::string& text) const;
  std::string Log() const { return dir_.Read("system.log"); }

 private:
  TempDir dir_;
};

}  // namespace nuvarion::testing
