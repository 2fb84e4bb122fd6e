// Shared by the parts of the configuration check: the board, the file being
// checked, and where problems are collected.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/config/board_config.h"
#include "board/config/ini_file.h"
#include "sysop/problems.h"

namespace nuvarion::sysop {

// One questionnaire configuration: NUVARION.INI or a language file.
struct ConfigFile {
  std::string shown;  // the name in problem texts
  board::IniFile ini;
  bool is_main = false;
  std::vector<std::string>
      languages;  // keys that name an existing language file

  // The first entry of a key spelt exactly so, as the module finds it.
  const board::IniEntry* Entry(std::string_view key) const;
  // Its value as the module reads it: cut to the key's limit.
  std::optional<std::string> Value(std::string_view key) const;
  int Line(std::string_view key) const;
};

class CheckContext {
 public:
  CheckContext(board::BoardConfig board, std::string dir)
      : board_(std::move(board)), dir_(std::move(dir)) {}

  const board::BoardConfig& board() const { return board_; }
  // The board directory, ending with '/'; host files (AKA.PRO, LIMITS.PRO,
  // NUVARION.INI) lie here.
  const std::string& dir() const { return dir_; }
  // Where a name from an INI file leads: relative names are taken from the
  // node directory, the current directory while the questionnaire runs.
  std::string FromNodeDir(std::string_view dos_name) const;
  // A path as shown: relative to the board directory when inside it.
  std::string Shown(const std::string& path) const;

  void Add(Severity severity, const std::string& file, int line,
           std::string key, std::string text);
  void NoteFileRead(const std::string& shown);

  // "1, 2 and 4", or "none".
  std::string AreaList() const;
  bool IsArea(int number) const { return board_.FindArea(number) != nullptr; }
  // True when AKA.PRO gives the board an address, as posting to an echo or
  // net area needs.
  bool HasOwnAddress() const;

  // TOLEVEL of NUVARION.INI when it is a number: the level new callers get.
  std::optional<int> new_level;

  // The questionnaire's configuration files read (full paths): files of
  // the board's own that no caller is to be sent.
  std::vector<std::string> config_paths;

  std::vector<Problem>& problems() { return problems_; }
  std::vector<std::string>& files() { return files_; }

 private:
  board::BoardConfig board_;
  std::string dir_;
  std::vector<Problem> problems_;
  std::vector<std::string> files_;
};

// An INI value for a problem text: code page 437 turned into UTF-8, quoted.
std::string Quoted(std::string_view cp437);
// The same, unquoted.
std::string Utf8(std::string_view cp437);
// True when the text does not begin with a number (it then reads as 0).
bool NotANumber(std::string_view text);

// One warning for each character of a UTF-8 file that code page 437 lacks.
void CheckUnmapped(CheckContext& ctx, const std::string& shown,
                   const std::vector<board::UnmappedChar>& unmapped);

// The parts of the check, one configuration at a time.
void CheckKeyNames(CheckContext& ctx, const ConfigFile& file);
void CheckReportKeys(CheckContext& ctx, const ConfigFile& file);
void CheckQuestionKeys(CheckContext& ctx, const ConfigFile& file);
void CheckProfileKeys(CheckContext& ctx, const ConfigFile& file);
void CheckLevelKeys(CheckContext& ctx, const ConfigFile& file);
void CheckScreensAndOffers(CheckContext& ctx, const ConfigFile& file);
void CheckWelcome(CheckContext& ctx, const ConfigFile& file,
                  std::vector<std::string>& templates_seen);
// Download offers (RULESFILE, INFOFILE) that would send the board's own
// files, and the KALMIR module the configuration hands callers to.
void CheckOwnFileOffers(CheckContext& ctx, const ConfigFile& file);
void CheckKalmirModule(CheckContext& ctx, const ConfigFile& file);

// board.ini: its sections and keys, then the places it names (the log's
// folder, the message bases, the PEX directory's DIALCHEK.PEX).
void CheckBoardIni(CheckContext& ctx, const board::IniFile& board_ini);
void CheckBoardPlaces(CheckContext& ctx, const board::IniFile& board_ini);
// FidoNet (fidonet_checks.cpp): board.ini's links and tags, and answers
// posted to an echo area with links.
void CheckFidoNet(CheckContext& ctx, const board::IniFile& board_ini);
void CheckFidoNetReports(CheckContext& ctx, const ConfigFile& file);
// The catalogues of the board's texts (catalogue_checks.cpp), and the
// board's own and NUVARION.INI's `languages` that have none.
void CheckCatalogues(CheckContext& ctx,
                     const std::vector<std::string>& languages);

}  // namespace nuvarion::sysop
