#include "sysop/config_check.h"

#include <strings.h>

#include <algorithm>

#include "board/common/cp437.h"
#include "board/common/ftn_address.h"
#include "board/common/text_for_sysop.h"
#include "board/config/field_limits.h"
#include "module_base/formats.h"
#include "platform/decimal.h"
#include "platform/dos_path.h"
#include "platform/file_names.h"
#include "sysop/check_context.h"
#include "sysop/key_index.h"

namespace nuvarion::sysop {

const board::IniEntry* ConfigFile::Entry(std::string_view key) const {
  for (const board::IniEntry& e : ini.entries()) {
    if (e.key == key) return &e;
  }
  return nullptr;
}

std::optional<std::string> ConfigFile::Value(std::string_view key) const {
  const board::IniEntry* e = Entry(key);
  if (e == nullptr) return std::nullopt;
  const IniKey* known = FindIniKey(key);
  std::string value = e->value;
  if (known != nullptr && value.size() > static_cast<size_t>(known->limit))
    value.resize(static_cast<size_t>(known->limit));
  return value;
}

int ConfigFile::Line(std::string_view key) const {
  const board::IniEntry* e = Entry(key);
  return e == nullptr ? 0 : e->line;
}

std::string CheckContext::FromNodeDir(std::string_view dos_name) const {
  const std::string posix = platform::ToPosix(dos_name);
  if (!posix.empty() && posix[0] == '/')
    return platform::ResolveExisting(posix);
  return platform::ResolveExisting(dir_ + "node1/" + posix);
}

std::string CheckContext::Shown(const std::string& path) const {
  std::string p = path;
  // "node1/../text/X" reads better as "text/X".
  const std::string up = dir_ + "node1/../";
  if (p.compare(0, up.size(), up) == 0) p = dir_ + p.substr(up.size());
  if (p.compare(0, dir_.size(), dir_) == 0) return p.substr(dir_.size());
  return p;
}

void CheckContext::Add(Severity severity, const std::string& file, int line,
                       std::string key, std::string text) {
  problems_.push_back(
      Problem{severity, file, line, std::move(key), std::move(text)});
}

void CheckContext::NoteFileRead(const std::string& shown) {
  if (std::find(files_.begin(), files_.end(), shown) == files_.end())
    files_.push_back(shown);
}

std::string CheckContext::AreaList() const {
  std::vector<int> numbers;
  for (const board::AreaConfig& a : board_.areas) numbers.push_back(a.number);
  std::sort(numbers.begin(), numbers.end());
  if (numbers.empty()) return "none";
  std::string out;
  for (size_t i = 0; i < numbers.size(); ++i) {
    if (i > 0) out += i + 1 == numbers.size() ? " and " : ", ";
    out += std::to_string(numbers[i]);
  }
  return out;
}

bool CheckContext::HasOwnAddress() const {
  host::NetAddress address;
  std::string error;
  return board::ReadFirstAka(platform::ResolveExisting(dir_ + kAkaFileName),
                             address, error);
}

std::string Utf8(std::string_view cp437) { return board::SysopText(cp437); }

std::string Quoted(std::string_view cp437) {
  // Appended piece by piece: "\"" + string&& trips GCC 12's -Wrestrict at -O3.
  std::string out(1, '"');
  out += Utf8(cp437);
  out += '"';
  return out;
}

bool NotANumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  return i >= text.size() || text[i] < '0' || text[i] > '9';
}

namespace {

using platform::IsDirectory;
using platform::IsRegularFile;

bool EndsWithIni(std::string_view value) {
  return value.size() >= 4 &&
         ::strncasecmp(value.data() + value.size() - 4, ".INI", 4) == 0;
}

// Does the value read like a file name rather than a word?
bool LooksLikePath(std::string_view value) {
  return value.find_first_of("\\/:") != std::string_view::npos ||
         EndsWithIni(value);
}

// An unknown key of NUVARION.INI is taken by the module as a language name
// whose value is the language file without ".INI".
void ReportMissingLanguage(CheckContext& ctx, const ConfigFile& file,
                           const board::IniEntry& e) {
  const std::string looked = ctx.Shown(ctx.FromNodeDir(e.value + ".INI"));
  std::string text = "Language " + Quoted(e.key) + ": ";
  if (EndsWithIni(e.value)) {
    text += "the questionnaire adds .INI itself, so it looks for " +
            Utf8(e.value) + ".INI (" + Utf8(looked) +
            "), which does not exist;";
  } else {
    text += "its file " + Utf8(e.value) + ".INI does not exist (looked for " +
            Utf8(looked) + "), so";
  }
  text += " callers with this language get NUVARION.INI.";
  ctx.Add(Severity::kWarning, file.shown, e.line, e.key, text);
}

}  // namespace

void CheckKeyNames(CheckContext& ctx, const ConfigFile& file) {
  std::vector<const board::IniEntry*> seen;
  for (const board::IniEntry& e : file.ini.entries()) {
    auto first =
        std::find_if(seen.begin(), seen.end(),
                     [&](const board::IniEntry* s) { return s->key == e.key; });
    if (first != seen.end()) {
      ctx.Add(Severity::kWarning, file.shown, e.line, e.key,
              Utf8(e.key) + " is set again here; only the first value (line " +
                  std::to_string((*first)->line) + ") counts.");
      continue;
    }
    seen.push_back(&e);
    if (std::find(file.languages.begin(), file.languages.end(), e.key) !=
        file.languages.end())
      continue;
    const KeyGuess guess = GuessKey(e.key);
    switch (guess.kind) {
      case KeyGuess::kExact:
        break;
      case KeyGuess::kLetterCase:
        ctx.Add(Severity::kWarning, file.shown, e.line, e.key,
                Quoted(e.key) +
                    " is not read: keys must be written exactly, "
                    "letter case included. Write " +
                    guess.known + ".");
        break;
      case KeyGuess::kBadNumber:
        ctx.Add(Severity::kWarning, file.shown, e.line, e.key,
                Quoted(e.key) + " is not read: " + guess.known +
                    " keys are numbered 1 to 9 (" + guess.known + "1 to " +
                    guess.known + "9).");
        break;
      case KeyGuess::kTypo:
        ctx.Add(Severity::kWarning, file.shown, e.line, e.key,
                Quoted(e.key) +
                    " is not a key the questionnaire reads. Did you "
                    "mean " +
                    guess.known + "?");
        break;
      case KeyGuess::kUnknown:
        if (file.is_main && LooksLikePath(e.value)) {
          ReportMissingLanguage(ctx, file, e);
        } else if (!file.is_main && LooksLikePath(e.value)) {
          ctx.Add(Severity::kWarning, file.shown, e.line, e.key,
                  Quoted(e.key) +
                      " is not read: language files are named in "
                      "NUVARION.INI only.");
        } else {
          ctx.Add(Severity::kWarning, file.shown, e.line, e.key,
                  Quoted(e.key) + " is not a key the questionnaire reads.");
        }
        break;
    }
  }
  // Values the module cuts short. Where only the first character or the
  // presence of a key counts, a longer value loses nothing.
  for (const board::IniEntry* e : seen) {
    const IniKey* known = FindIniKey(e->key);
    if (known == nullptr ||
        e->value.size() <= static_cast<size_t>(known->limit))
      continue;
    if (known == &keys::kForceAnswer || known == &keys::kBForceAnswer ||
        known == &keys::kMsgType || known == &keys::kKalmir)
      continue;
    ctx.Add(Severity::kWarning, file.shown, e->line, e->key,
            "The value of " + e->key + " is " +
                std::to_string(e->value.size()) +
                " characters long; only the first " +
                std::to_string(known->limit) + " are read: " +
                Quoted(e->value.substr(0, static_cast<size_t>(known->limit))) +
                ".");
  }
}

void CheckUnmapped(CheckContext& ctx, const std::string& shown,
                   const std::vector<board::UnmappedChar>& unmapped) {
  for (const board::UnmappedChar& c : unmapped) {
    ctx.Add(Severity::kWarning, shown, c.line, "",
            "\"" + c.utf8 +
                "\" has no code page 437 form, so the "
                "questionnaire reads it as \"?\".");
  }
}

namespace {

bool LoadConfig(CheckContext& ctx, const std::string& path, bool is_main,
                ConfigFile& out) {
  out.shown = ctx.Shown(path);
  out.is_main = is_main;
  if (!board::IniFile::Load(path, out.ini)) return false;
  ctx.NoteFileRead(out.shown);
  CheckUnmapped(ctx, out.shown, out.ini.unmapped());
  return true;
}

// Settings `nuvarion run` refuses: they would be cut in the record.
void CheckBoardFit(CheckContext& ctx, const board::IniFile& ini) {
  const std::vector<board::FitProblem> fit =
      board::ConfigFitProblems(ctx.board());
  for (const board::FitProblem& p : fit) {
    int line = 0;
    for (const board::IniEntry& e : ini.entries()) {
      if (e.key == p.key && ::strcasecmp(e.section.c_str(), "Board") == 0) {
        line = e.line;
        break;
      }
    }
    ctx.Add(Severity::kError, "board.ini", line, p.key,
            Utf8(p.text) + ": the board does not start.");
  }
}

void CheckConfig(CheckContext& ctx, const ConfigFile& file,
                 std::vector<std::string>& templates_seen) {
  CheckKeyNames(ctx, file);
  CheckReportKeys(ctx, file);
  CheckQuestionKeys(ctx, file);
  CheckProfileKeys(ctx, file);
  CheckLevelKeys(ctx, file);
  CheckScreensAndOffers(ctx, file);
  CheckOwnFileOffers(ctx, file);
  CheckKalmirModule(ctx, file);
  CheckWelcome(ctx, file, templates_seen);
  CheckFidoNetReports(ctx, file);
}

}  // namespace

bool CheckBoardConfig(const std::string& board_dir, CheckReport& report,
                      std::string& error) {
  if (!IsDirectory(board_dir)) {
    error = board_dir + " is not a directory";
    return false;
  }
  board::BoardConfig board;
  board::BoardProblems board_problems;
  if (!board::ReadBoardConfig(board_dir, board, board_problems, error))
    return false;
  CheckContext ctx(board, board.dir);
  ctx.NoteFileRead("board.ini");
  // Each a reason `run` refuses to start; the rest of the board is checked
  // as it reads without them.
  for (board::BoardProblem& p : board_problems)
    ctx.Add(Severity::kError, "board.ini", p.line, std::move(p.key),
            std::move(p.text) + ": the board does not start.");
  // Read as the board reads it.
  board::IniFile board_ini;
  if (board::IniFile::Load(board.dir + "board.ini", board_ini,
                           board::IniFile::Comments::kAfterWhiteSpace))
    CheckUnmapped(ctx, "board.ini", board_ini.unmapped());
  CheckBoardFit(ctx, board_ini);
  CheckBoardIni(ctx, board_ini);
  CheckBoardPlaces(ctx, board_ini);
  CheckFidoNet(ctx, board_ini);

  ConfigFile main;
  const std::string main_path =
      platform::ResolveExisting(ctx.dir() + "NUVARION.INI");
  if (!IsRegularFile(main_path) || !LoadConfig(ctx, main_path, true, main)) {
    error = "cannot read " + ctx.dir() + "NUVARION.INI";
    return false;
  }
  // Language entries first: their keys are no misspellings.
  std::vector<ConfigFile> languages;
  std::vector<std::string> loaded = {main_path};
  for (const board::IniEntry& e : main.ini.entries()) {
    if (FindIniKey(e.key) != nullptr || e.value.empty()) continue;
    const std::string path = ctx.FromNodeDir(e.value + ".INI");
    if (!IsRegularFile(path)) continue;
    main.languages.push_back(e.key);
    if (std::find(loaded.begin(), loaded.end(), path) != loaded.end()) continue;
    loaded.push_back(path);
    ConfigFile lang;
    if (!LoadConfig(ctx, path, false, lang)) {
      ctx.Add(
          Severity::kError, main.shown, e.line, e.key,
          "The language file " + Utf8(lang.shown) +
              " cannot be read, so "
              "every run for this language ends before the first question.");
      continue;
    }
    languages.push_back(std::move(lang));
  }
  ctx.config_paths = loaded;
  if (auto level = main.Value(keys::kToLevel.name);
      level && !NotANumber(*level))
    ctx.new_level = platform::DecimalValue(*level);

  std::vector<std::string> templates_seen;
  CheckConfig(ctx, main, templates_seen);
  for (const ConfigFile& lang : languages)
    CheckConfig(ctx, lang, templates_seen);
  CheckCatalogues(ctx, main.languages);

  report.files = ctx.files();
  report.problems = std::move(ctx.problems());
  SortWorstFirst(report.problems, report.files);
  return true;
}

}  // namespace nuvarion::sysop
