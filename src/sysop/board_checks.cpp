// Checks of board.ini: its sections and keys against the board's own table
// (board/config/board_keys.h), the log's folder, the message bases and the
// companion module every run starts.
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <map>
#include <string>
#include <vector>

#include "board/common/progress_line.h"
#include "board/config/board_keys.h"
#include "platform/decimal.h"
#include "platform/dos_path.h"
#include "platform/executable.h"
#include "platform/file_names.h"
#include "sysop/check_context.h"
#include "sysop/key_index.h"

namespace nuvarion::sysop {
namespace {

using board::BoardKey;
using board::BoardSection;

constexpr char kBoardIni[] = "board.ini";

// The section a header is meant to be, by the board's rules or near them.
struct SectionGuess {
  enum Kind {
    kBoard,
    kArea,
    kValidation,
    kFidoNet,
    kLink,
    kBoardMisspelt,
    kAreaMisspelt,
    kUnknown
  } kind;
  std::string
      meant;  // the header the sysop meant, with kBoardMisspelt/kAreaMisspelt
};

SectionGuess GuessSection(const std::string& section) {
  if (section == board::kBoardSectionName) return {SectionGuess::kBoard, ""};
  if (board::IsAreaSection(section)) return {SectionGuess::kArea, ""};
  if (board::IsValidationSection(section))
    return {SectionGuess::kValidation, ""};
  if (section == board::kFidoNetSectionName)
    return {SectionGuess::kFidoNet, ""};
  if (board::IsLinkSection(section)) return {SectionGuess::kLink, ""};
  if (NameDistance(section, board::kBoardSectionName) <= 2)
    return {SectionGuess::kBoardMisspelt, board::kBoardSectionName};
  // "Area1", "Aera 2", "Areas 3": a word near "Area", then a number.
  size_t digits = section.size();
  while (digits > 0 && section[digits - 1] >= '0' && section[digits - 1] <= '9')
    --digits;
  if (digits < section.size()) {
    std::string word = section.substr(0, digits);
    while (!word.empty() && (word.back() == ' ' || word.back() == '\t'))
      word.pop_back();
    const std::string area(board::kAreaSectionPrefix.substr(0, 4));
    if (NameDistance(word, area) <= 1)
      return {SectionGuess::kAreaMisspelt, area + " " + section.substr(digits)};
  }
  return {SectionGuess::kUnknown, ""};
}

BoardSection SectionOf(SectionGuess::Kind kind) {
  if (kind == SectionGuess::kValidation) return BoardSection::kValidation;
  if (kind == SectionGuess::kFidoNet) return BoardSection::kFidoNet;
  if (kind == SectionGuess::kLink) return BoardSection::kLink;
  return kind == SectionGuess::kBoard || kind == SectionGuess::kBoardMisspelt
             ? BoardSection::kBoard
             : BoardSection::kArea;
}

// The known key a key of `section` was meant to be, or nullptr.
const BoardKey* MeantKey(BoardSection section, const std::string& key) {
  const BoardKey* best = nullptr;
  int best_distance = 3;
  for (const BoardKey* k : board::kBoardKeys) {
    if (k->section != section) continue;
    const std::string name = k->name;
    const int allowed = name.size() >= 6 ? 2 : 1;
    const int d = NameDistance(key, name);
    if (d <= allowed && d < best_distance) {
      best = k;
      best_distance = d;
    }
  }
  return best;
}

bool IsSet(const board::IniFile& ini, const std::string& section,
           const BoardKey& key) {
  return ini.Find(section, key.name) != nullptr;
}

std::string SectionWord(BoardSection s) {
  switch (s) {
    case BoardSection::kBoard:
      return "[Board]";
    case BoardSection::kArea:
      return "an [Area N] section";
    case BoardSection::kFidoNet:
      return "[FidoNet]";
    case BoardSection::kLink:
      return "a [Link ZONE:NET/NODE] section";
    case BoardSection::kValidation:
      return "a [Validation NAME] section";
  }
  return "";
}

Severity SeverityOf(const BoardKey& key) {
  return key.unread_is_error ? Severity::kError : Severity::kWarning;
}

void CheckKeysOfSection(CheckContext& ctx, const board::IniFile& ini,
                        const std::string& section, BoardSection kind) {
  std::vector<const board::IniEntry*> seen;
  for (const board::IniEntry& e : ini.entries()) {
    if (e.section != section) continue;
    bool twice = false;
    for (const board::IniEntry* s : seen) {
      if (s->key != e.key) continue;
      ctx.Add(Severity::kWarning, kBoardIni, e.line, e.key,
              Utf8(e.key) + " is set again here; only the first value (line " +
                  std::to_string(s->line) + ") counts.");
      twice = true;
      break;
    }
    if (twice) continue;
    seen.push_back(&e);
    if (board::FindBoardKey(kind, e.key) != nullptr) continue;
    // A key of the other section, written here.
    const BoardSection other = kind == BoardSection::kBoard
                                   ? BoardSection::kArea
                                   : BoardSection::kBoard;
    if (const BoardKey* elsewhere = board::FindBoardKey(other, e.key)) {
      const bool set_there = other == BoardSection::kBoard &&
                             IsSet(ini, board::kBoardSectionName, *elsewhere);
      ctx.Add(set_there ? Severity::kWarning : SeverityOf(*elsewhere),
              kBoardIni, e.line, e.key,
              Utf8(e.key) + " is read in " + SectionWord(other) + " only, so " +
                  (set_there ? "this line does nothing"
                             : std::string(elsewhere->unread_means)) +
                  ".");
      continue;
    }
    const BoardKey* meant = MeantKey(kind, e.key);
    if (meant == nullptr) {
      ctx.Add(Severity::kWarning, kBoardIni, e.line, e.key,
              Quoted(e.key) + " is not a key the board reads in " +
                  SectionWord(kind) + ".");
      continue;
    }
    const bool case_only = ::strcasecmp(e.key.c_str(), meant->name) == 0;
    std::string text =
        Quoted(e.key) + " is not a key the board reads" +
        (case_only ? std::string(": keys must be written exactly, letter "
                                 "case included. Write ") +
                         meant->name + "."
                   : std::string(". Did you mean ") + meant->name + "?");
    if (IsSet(ini, section, *meant)) {
      ctx.Add(Severity::kWarning, kBoardIni, e.line, e.key,
              text + " " + meant->name +
                  " is set as well, so this line does nothing.");
    } else {
      ctx.Add(SeverityOf(*meant), kBoardIni, e.line, e.key,
              text + " Until it is, " + meant->unread_means + ".");
    }
  }
}

}  // namespace

void CheckBoardIni(CheckContext& ctx, const board::IniFile& ini) {
  // Keys before the first header belong to no section.
  for (const board::IniEntry& e : ini.entries()) {
    if (!e.section.empty()) continue;
    const BoardKey* k = board::FindBoardKey(BoardSection::kBoard, e.key);
    if (k == nullptr) k = MeantKey(BoardSection::kBoard, e.key);
    if (k != nullptr && IsSet(ini, board::kBoardSectionName, *k)) k = nullptr;
    ctx.Add(k ? SeverityOf(*k) : Severity::kWarning, kBoardIni, e.line, e.key,
            Quoted(e.key) +
                " stands before any section, where the board reads nothing" +
                (k ? std::string("; it belongs under [Board]. Until then, ") +
                         k->unread_means + "."
                   : std::string(".")));
  }
  const std::vector<std::string>& sections = ini.Sections();
  const std::vector<int>& lines = ini.SectionLines();
  for (size_t i = 0; i < sections.size(); ++i) {
    const std::string& section = sections[i];
    if (std::find(sections.begin(), sections.begin() + static_cast<long>(i),
                  section) != sections.begin() + static_cast<long>(i))
      continue;  // keys of a repeated header were looked at with the first
    const SectionGuess guess = GuessSection(section);
    if (guess.kind == SectionGuess::kBoard ||
        guess.kind == SectionGuess::kArea ||
        guess.kind == SectionGuess::kValidation ||
        guess.kind == SectionGuess::kFidoNet ||
        guess.kind == SectionGuess::kLink) {
      CheckKeysOfSection(ctx, ini, section, SectionOf(guess.kind));
      continue;
    }
    // Appended, not "[" + … + "]": g++ 12 at -O3 warns falsely (-Wrestrict)
    // on a concatenation that starts with a literal.
    std::string header = "[";
    header += Utf8(section);
    header += ']';
    if (guess.kind == SectionGuess::kUnknown) {
      ctx.Add(Severity::kWarning, kBoardIni, lines[i], "",
              header +
                  " is not a section the board reads ([Board], [Area N], "
                  "[FidoNet], "
                  "[Link ZONE:NET/NODE] and [Validation NAME] are), so "
                  "its keys are ignored.");
      continue;
    }
    // A misspelt header loses every key under it: the worst of them counts.
    std::string unread;
    bool error = false;
    for (const board::IniEntry& e : ini.entries()) {
      if (e.section != section) continue;
      const BoardKey* k = board::FindBoardKey(SectionOf(guess.kind), e.key);
      if (k == nullptr) continue;
      error = error || k->unread_is_error;
      if (k->unread_is_error)
        unread +=
            std::string(unread.empty() ? ", so " : "; ") + k->unread_means;
    }
    std::string text = header +
                       " is not a section the board reads. Did you mean [" +
                       guess.meant + "]?";
    if (guess.kind == SectionGuess::kAreaMisspelt) {
      text += " The board has no such area until then.";
      error = true;
    } else {
      text += " None of its keys is read" + unread + ".";
    }
    ctx.Add(error ? Severity::kError : Severity::kWarning, kBoardIni, lines[i],
            "", text);
  }
}

namespace {

// The board.ini line of a [Board] key, 0 when it is not set.
int BoardLine(const board::IniFile& ini, const BoardKey& key) {
  for (const board::IniEntry& e : ini.entries()) {
    if (e.section == board::kBoardSectionName && e.key == key.name)
      return e.line;
  }
  return 0;
}

// "a/b/../c/./d" as "/cwd/a/c/d", without asking the file system (a base
// need not exist yet).
std::string Normal(const std::string& path_in) {
  std::string path = path_in;
  if (path.empty() || path[0] != '/') {
    const std::string cwd = platform::CurrentDirectory();
    if (!cwd.empty()) path = cwd + "/" + path;
  }
  std::vector<std::string> parts;
  size_t at = 0;
  while (at <= path.size()) {
    size_t slash = path.find('/', at);
    if (slash == std::string::npos) slash = path.size();
    const std::string part = path.substr(at, slash - at);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    at = slash + 1;
  }
  std::string out;
  for (const std::string& p : parts) out += "/" + p;
  return out.empty() ? "/" : out;
}

// The same JAM base: the same path, or header files that are one file
// (a link, or names that differ in letter case only).
// Finds the areas that share a base: the same path once normalised, or two
// names of one .jhr (a link, another letter case). Each base is looked up
// once, so a board of thousands of areas is checked in time that grows
// with their number, not its square.
class BaseOwners {
 public:
  // The index of an earlier area with the same base as `base`, or -1; the
  // base is noted as area `index`'s.
  long Claim(const std::string& base, size_t index) {
    const auto [by_path, new_path] = by_path_.emplace(Normal(base), index);
    if (!new_path) return static_cast<long>(by_path->second);
    const platform::FileInfo info =
        platform::StatOf(platform::ResolveExisting(base + ".jhr"));
    if (info.kind == platform::FileKind::kNone) return -1;
    const auto [by_file, new_file] =
        by_file_.emplace(std::pair{info.device, info.inode}, index);
    return new_file ? -1 : static_cast<long>(by_file->second);
  }

 private:
  std::map<std::string, size_t> by_path_;
  std::map<std::pair<std::uint64_t, std::uint64_t>, size_t> by_file_;
};

// The line of `key` in each area section, by area number.
std::map<int, int> AreaLines(const board::IniFile& ini, const BoardKey& key) {
  std::map<int, int> lines;
  for (const board::IniEntry& e : ini.entries()) {
    if (board::IsAreaSection(e.section) && e.key == key.name)
      lines.emplace(platform::DecimalValue(std::string_view(e.section).substr(
                        board::kAreaSectionPrefix.size())),
                    e.line);
  }
  return lines;
}

using platform::IsExecutableFile;

}  // namespace

void CheckBoardPlaces(CheckContext& ctx, const board::IniFile& ini) {
  namespace k = board::board_keys;
  const board::BoardConfig& b = ctx.board();

  const std::string log = platform::ToPosix(b.log_path);
  const std::string log_dir = log.substr(0, log.rfind('/') + 1);
  if (!platform::IsDirectory(log_dir)) {
    ctx.Add(Severity::kError, kBoardIni, BoardLine(ini, k::kLog), k::kLog.name,
            "Log " + Utf8(ctx.Shown(b.log_path)) + ": there is no folder " +
                Utf8(ctx.Shown(log_dir)) +
                ", so the log cannot be written and every log line goes to "
                "standard "
                "error.");
  } else if (platform::IsDirectory(log)) {
    ctx.Add(Severity::kError, kBoardIni, BoardLine(ini, k::kLog), k::kLog.name,
            "Log " + Utf8(ctx.Shown(b.log_path)) +
                " is a folder, so every log line goes to standard error.");
  }

  const std::string board_dir = Normal(ctx.dir());
  const std::map<int, int> base_lines = AreaLines(ini, k::kAreaBase);
  BaseOwners owners;
  board::ProgressLine progress("areas", b.areas.size());
  for (size_t i = 0; i < b.areas.size(); ++i) {
    progress.Show(i + 1);
    const board::AreaConfig& a = b.areas[i];
    const auto at = base_lines.find(a.number);
    const int line = at == base_lines.end() ? 0 : at->second;
    const std::string base = Normal(a.base);
    if (const long j = owners.Claim(a.base, i); j >= 0) {
      ctx.Add(Severity::kError, kBoardIni, line, k::kAreaBase.name,
              "Areas " +
                  std::to_string(b.areas[static_cast<size_t>(j)].number) +
                  " and " + std::to_string(a.number) + " share the Base " +
                  Utf8(ctx.Shown(a.base)) +
                  ": each shows the other's messages, and `nuvarion answers` "
                  "exports "
                  "every report twice.");
    }
    if (base.compare(0, board_dir.size() + 1, board_dir + "/") != 0) {
      ctx.Add(
          Severity::kWarning, kBoardIni, line, k::kAreaBase.name,
          "The Base " + Utf8(a.base) + " of area " + std::to_string(a.number) +
              " lies outside the board directory. That is allowed (an area may "
              "use "
              "another BBS's base), but moving or copying the board leaves it "
              "behind.");
    }
  }

  // Every run ends with DIALCHEK.PEX when the PEX directory has it.
  const std::string dialchek = b.pex_dir + "\\DIALCHEK.PEX";
  const std::string shown_pex = Utf8(ctx.Shown(b.pex_dir + "/"));
  if (!platform::FileExists(dialchek)) {
    ctx.Add(Severity::kWarning, kBoardIni, BoardLine(ini, k::kPexDir),
            k::kPexDir.name,
            "There is no DIALCHEK.PEX in " + shown_pex +
                ", so runs skip the check of the caller's line without a word "
                "in the "
                "log.");
  } else if (!IsExecutableFile(platform::FindFile(dialchek))) {
    ctx.Add(
        Severity::kError, kBoardIni, BoardLine(ini, k::kPexDir),
        k::kPexDir.name,
        Utf8(ctx.Shown(platform::FindFile(dialchek))) +
            " is not executable, so every run logs that and never checks the "
            "caller's line (chmod +x it).");
  }
}

}  // namespace nuvarion::sysop
