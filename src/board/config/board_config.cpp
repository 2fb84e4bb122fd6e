#include "board/config/board_config.h"

#include <strings.h>

#include <chrono>
#include <climits>
#include <optional>

#include "board/common/text_for_sysop.h"
#include "board/config/board_keys.h"
#include "board/config/ini_file.h"
#include "platform/dos_path.h"
#include "platform/file.h"
#include "platform/file_access.h"
#include "platform/number.h"

namespace nuvarion::board {
namespace {

constexpr int DigitsOf(const char* text) {
  int value = 0;
  for (; *text != '\0'; ++text) value = value * 10 + (*text - '0');
  return value;
}

// board.ini's default wait, as `check` and the README show it, is the
// board's one lock wait.
static_assert(
    std::chrono::seconds(DigitsOf(board_keys::kLockWaitSeconds.fallback)) ==
    platform::kDefaultLockWait);

std::string Absolute(const std::string& dir, const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  return dir + path;
}

bool HasHighBytes(std::string_view s) {
  for (const char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  return false;
}

// A base named in a UTF-8 board.ini (read as code page 437) is found, or
// made, under its name on disk (platform/dos_path.h). ASCII names stay as
// written: JAM tools beside the board open them so.
std::string BaseOnDisk(const std::string& base) {
  if (!HasHighBytes(base)) return base;
  const std::string jhr = platform::NameOnDisk(base + ".jhr");
  return jhr.substr(0, jhr.size() - 4);
}

std::string WithSlash(std::string s) {
  if (s.empty() || s.back() != '/') s += '/';
  return s;
}

// Reads board.ini's settings, noting each one the board cannot take.
class Reader {
 public:
  Reader(const IniFile& ini, BoardProblems& problems)
      : ini_(ini), problems_(problems) {}

  // The value of a key of `section`, or the key's fallback.
  std::string Get(std::string_view section, const BoardKey& key) const {
    const IniEntry* e = ini_.FindEntry(section, key.name);
    if (e != nullptr) return e->value;
    return key.fallback != nullptr ? key.fallback : "";
  }
  int Line(std::string_view section, const BoardKey& key) const {
    const IniEntry* e = ini_.FindEntry(section, key.name);
    return e != nullptr ? e->line : ini_.SectionLine(section);
  }

  // A whole decimal number in [low, high]; anything else is a problem and
  // leaves `out` as it was. "5min" is not 5 and "five" is not 0: a sysop who
  // wrote either meant something the board cannot guess.
  void Number(std::string_view section, const BoardKey& key, long long low,
              long long high, int& out) {
    const IniEntry* e = ini_.FindEntry(section, key.name);
    const std::string text = e != nullptr ? e->value : Get(section, key);
    if (const std::optional<long long> n =
            platform::ParseNumber(text, low, high)) {
      out = static_cast<int>(*n);
      return;
    }
    Add(e != nullptr ? e->line : ini_.SectionLine(section), key.name,
        InSection(section) + key.name + " must be a whole number from " +
            std::to_string(low) + " to " + std::to_string(high) + ", not \"" +
            ProblemValue(text) + "\"");
  }

  void Add(int line, std::string key, std::string text) {
    problems_.push_back({line, std::move(key), std::move(text)});
  }

  // "[Area 1] " for keys outside [Board], where the key alone is unclear.
  static std::string InSection(std::string_view section) {
    if (section == kBoardSectionName) return "";
    return "[" + ProblemValue(section) + "] ";
  }

 private:
  const IniFile& ini_;
  BoardProblems& problems_;
};

void LoadValidation(const IniFile& ini, Reader& r, BoardConfig& cfg) {
  namespace k = board_keys;
  const std::string validation = r.Get(kBoardSectionName, k::kValidation);
  if (::strcasecmp(validation.c_str(), "auto") == 0) {
    cfg.auto_validation = true;
  } else if (::strcasecmp(validation.c_str(), "sysop") != 0) {
    r.Add(r.Line(kBoardSectionName, k::kValidation), k::kValidation.name,
          "Validation must be sysop or auto, not \"" +
              ProblemValue(validation) + "\"");
  }
  r.Number(kBoardSectionName, k::kAbandonedDays, 0, 36500, cfg.abandoned_days);
  if (const std::string command =
          r.Get(kBoardSectionName, k::kApplicationCommand);
      !command.empty())
    cfg.application_command = Absolute(cfg.dir, command);
  const std::vector<std::string>& sections = ini.Sections();
  for (size_t i = 0; i < sections.size(); ++i) {
    const std::string& section = sections[i];
    if (!IsValidationSection(section)) continue;
    ValidationPreset preset;
    preset.name = section.substr(kValidationSectionPrefix.size());
    if (cfg.FindPreset(preset.name) != nullptr) {
      r.Add(ini.SectionLines()[i], "",
            "[" + ProblemValue(section) + "] is defined twice");
      continue;
    }
    if (ini.FindEntry(section, k::kPresetLevel.name) == nullptr) {
      r.Add(ini.SectionLines()[i], k::kPresetLevel.name,
            "[" + ProblemValue(section) + "] needs a Level from 0 to 32767");
      continue;
    }
    r.Number(section, k::kPresetLevel, 0, 32767, preset.level);
    r.Number(section, k::kPresetExpiresDays, 0, 36500, preset.expires_days);
    if (const std::string* note = ini.Find(section, k::kPresetNote.name))
      preset.note = *note;
    cfg.presets.push_back(preset);
  }
}

void LoadAreas(const IniFile& ini, Reader& r, BoardConfig& cfg) {
  namespace k = board_keys;
  const std::vector<std::string>& sections = ini.Sections();
  for (size_t i = 0; i < sections.size(); ++i) {
    const std::string& section = sections[i];
    if (!IsAreaSection(section)) continue;
    const int header_line = ini.SectionLines()[i];
    AreaConfig area;
    const std::optional<long long> number = platform::ParseNumber(
        section.substr(kAreaSectionPrefix.size()), 1, INT_MAX);
    if (!number) {
      r.Add(header_line, "",
            "[" + ProblemValue(section) + "] needs an area number from 1 to " +
                std::to_string(INT_MAX));
      continue;
    }
    area.number = static_cast<int>(*number);
    if (cfg.FindArea(area.number) != nullptr) {
      r.Add(header_line, "",
            "area " + std::to_string(area.number) + " is defined twice");
      continue;
    }
    const std::string* name = ini.Find(section, k::kAreaName.name);
    area.name = name ? *name : section;
    const std::string kind_text = r.Get(section, k::kAreaKind);
    if (::strcasecmp(kind_text.c_str(), "local") == 0) {
      area.kind = AreaKind::kLocal;
    } else if (::strcasecmp(kind_text.c_str(), "echo") == 0) {
      area.kind = AreaKind::kEcho;
    } else if (::strcasecmp(kind_text.c_str(), "net") == 0) {
      area.kind = AreaKind::kNet;
    } else {
      r.Add(r.Line(section, k::kAreaKind), k::kAreaKind.name,
            "[" + ProblemValue(section) +
                "] Kind must be local, echo or net, not \"" +
                ProblemValue(kind_text) + "\"");
    }
    const std::string base = r.Get(section, k::kAreaBase);
    if (base.empty()) {
      r.Add(r.Line(section, k::kAreaBase), k::kAreaBase.name,
            "[" + ProblemValue(section) + "] has no Base");
      continue;
    }
    area.base = BaseOnDisk(Absolute(cfg.dir, base));
    cfg.areas.push_back(area);
  }
}

}  // namespace

std::string ProblemValue(std::string_view cp437) {
  constexpr size_t kShownMax = 40;
  if (cp437.size() <= kShownMax) return SysopText(cp437);
  return SysopText(cp437.substr(0, kShownMax)) + "...";
}

const char* AreaKindName(AreaKind kind) {
  switch (kind) {
    case AreaKind::kLocal:
      return "local";
    case AreaKind::kEcho:
      return "echo";
    case AreaKind::kNet:
      return "net";
  }
  return "?";
}

const AreaConfig* BoardConfig::FindArea(int number) const {
  for (const AreaConfig& a : areas) {
    if (a.number == number) return &a;
  }
  return nullptr;
}

const ValidationPreset* BoardConfig::FindPreset(std::string_view name) const {
  for (const ValidationPreset& p : presets) {
    if (p.name.size() == name.size() &&
        ::strncasecmp(p.name.data(), name.data(), name.size()) == 0)
      return &p;
  }
  return nullptr;
}

bool AcceptBoardDir(const std::string& dir, std::string& error) {
  // Paths the module composes into fixed-size texts (the PEX directory, the
  // node activity file) must fit; a board directory of this length always
  // does.
  constexpr size_t kBoardDirMax = 64;
  if (dir.find('\\') != std::string::npos) {
    error = "the board directory path " + dir +
            " holds a backslash, which the questionnaire takes as a separator";
    return false;
  }
  if (dir.size() > kBoardDirMax) {
    error = "the board directory path " + dir + " is too long (at most " +
            std::to_string(kBoardDirMax) + " characters)";
    return false;
  }
  return true;
}

bool ReadBoardConfig(const std::string& dir_in, BoardConfig& out,
                     BoardProblems& problems, std::string& error) {
  BoardConfig cfg;
  cfg.dir = WithSlash(dir_in);
  IniFile ini;
  const std::string path = cfg.dir + "board.ini";
  if (!IniFile::Load(path, ini, IniFile::Comments::kAfterWhiteSpace)) {
    error = "cannot read " + path;
    return false;
  }
  namespace k = board_keys;
  Reader r(ini, problems);
  auto get = [&](const BoardKey& key) { return r.Get(kBoardSectionName, key); };
  cfg.sysop_name = get(k::kSysopName);
  r.Number(kBoardSectionName, k::kNodes, 1, 999, cfg.nodes);
  // Names the board opens itself: found (or made) under their name on disk,
  // as a message base is.
  cfg.log_path = platform::NameOnDisk(Absolute(cfg.dir, get(k::kLog)));
  cfg.text_dir = WithSlash(Absolute(cfg.dir, get(k::kTextDir)));
  std::string pex = Absolute(cfg.dir, get(k::kPexDir));
  while (pex.size() > 1 && pex.back() == '/') pex.pop_back();
  cfg.pex_dir = pex;
  cfg.bad_dir = WithSlash(Absolute(cfg.dir, get(k::kBadMailDir)));
  r.Number(kBoardSectionName, k::kIdleSeconds, 0, kIdleSecondsMax,
           cfg.idle_seconds);
  r.Number(kBoardSectionName, k::kLockWaitSeconds, 0, kLockWaitSecondsMax,
           cfg.lock_wait_seconds);
  r.Number(kBoardSectionName, k::kNewCallersPerHour, 0, kNewCallersPerHourMax,
           cfg.new_callers_per_hour);
  r.Number(kBoardSectionName, k::kPasswordTries, 0, 1000, cfg.password_tries);
  r.Number(kBoardSectionName, k::kLockoutMinutes, 0, 525600,
           cfg.lockout_minutes);
  if (const std::string deny = get(k::kDenyNames); !deny.empty())
    cfg.deny_names = platform::NameOnDisk(Absolute(cfg.dir, deny));
  const std::string door_log_on = get(k::kDoorCallersLogOn);
  if (::strcasecmp(door_log_on.c_str(), "yes") == 0) {
    cfg.door_callers_log_on = true;
  } else if (::strcasecmp(door_log_on.c_str(), "no") != 0) {
    r.Add(r.Line(kBoardSectionName, k::kDoorCallersLogOn),
          k::kDoorCallersLogOn.name, "DoorCallersLogOn must be yes or no");
  }
  cfg.group = get(k::kGroup);
  if (std::string why; !platform::AccessForGroup(cfg.group, cfg.access, why))
    r.Add(r.Line(kBoardSectionName, k::kGroup), k::kGroup.name,
          "Group: " + why);
  cfg.language = get(k::kLanguage);
  if (cfg.language.empty()) cfg.language = k::kLanguage.fallback;
  cfg.language_dir = WithSlash(Absolute(cfg.dir, get(k::kLanguageDir)));
  LoadValidation(ini, r, cfg);
  LoadAreas(ini, r, cfg);
  LoadFidoNetConfig(ini, cfg, problems);
  out = cfg;
  return true;
}

std::string FormatBoardProblem(const std::string& path,
                               const BoardProblem& problem) {
  std::string out = path;
  if (problem.line > 0) out += " line " + std::to_string(problem.line);
  return out + ": " + problem.text;
}

bool LoadBoardConfig(const std::string& dir, BoardConfig& out,
                     std::string& error) {
  BoardProblems problems;
  BoardConfig cfg;
  if (!ReadBoardConfig(dir, cfg, problems, error)) return false;
  if (!problems.empty()) {
    error = FormatBoardProblem(cfg.dir + "board.ini", problems.front());
    return false;
  }
  platform::SetCreationAccess(cfg.access);
  out = cfg;
  return true;
}

}  // namespace nuvarion::board
