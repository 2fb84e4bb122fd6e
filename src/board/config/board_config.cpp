#include "board/config/board_config.h"

#include <strings.h>

#include <chrono>
#include <climits>
#include <optional>

#include "board/config/board_keys.h"
#include "board/config/ini_file.h"
#include "platform/decimal.h"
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

std::string WithSlash(std::string s) {
  if (s.empty() || s.back() != '/') s += '/';
  return s;
}

template <typename Get>
bool LoadValidation(const IniFile& ini, const Get& get, const std::string& path,
                    BoardConfig& cfg, std::string& error) {
  namespace k = board_keys;
  const std::string validation = get(k::kValidation);
  if (::strcasecmp(validation.c_str(), "auto") == 0) {
    cfg.auto_validation = true;
  } else if (::strcasecmp(validation.c_str(), "sysop") != 0) {
    error = path + ": Validation must be sysop or auto";
    return false;
  }
  cfg.abandoned_days = platform::DecimalValue(get(k::kAbandonedDays));
  if (cfg.abandoned_days < 0) cfg.abandoned_days = 0;
  if (const std::string command = get(k::kApplicationCommand); !command.empty())
    cfg.application_command = Absolute(cfg.dir, command);
  for (const std::string& section : ini.Sections()) {
    if (!IsValidationSection(section)) continue;
    ValidationPreset preset;
    preset.name = section.substr(kValidationSectionPrefix.size());
    if (cfg.FindPreset(preset.name) != nullptr) {
      error = path + ": [" + section + "] is defined twice";
      return false;
    }
    const std::string* level = ini.Find(section, k::kPresetLevel.name);
    preset.level = level ? platform::DecimalValue(*level) : -1;
    if (preset.level < 0 || preset.level > 32767) {
      error = path + ": [" + section + "] needs a Level from 0 to 32767";
      return false;
    }
    if (const std::string* days = ini.Find(section, k::kPresetExpiresDays.name))
      preset.expires_days = platform::DecimalValue(*days);
    if (preset.expires_days < 0 || preset.expires_days > 36500) {
      error = path + ": [" + section + "] ExpiresDays must be 0 to 36500";
      return false;
    }
    if (const std::string* note = ini.Find(section, k::kPresetNote.name))
      preset.note = *note;
    cfg.presets.push_back(preset);
  }
  return true;
}

}  // namespace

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

bool LoadBoardConfig(const std::string& dir_in, BoardConfig& out,
                     std::string& error) {
  BoardConfig cfg;
  cfg.dir = WithSlash(dir_in);
  IniFile ini;
  const std::string path = cfg.dir + "board.ini";
  if (!IniFile::Load(path, ini, IniFile::Comments::kAfterWhiteSpace)) {
    error = "cannot read " + path;
    return false;
  }
  namespace k = board_keys;
  auto get = [&](const BoardKey& key) {
    const std::string* v = ini.Find(kBoardSectionName, key.name);
    return v ? *v : std::string(key.fallback);
  };
  cfg.sysop_name = get(k::kSysopName);
  const std::optional<long long> nodes =
      platform::ParseNumber(get(k::kNodes), 1, 999);
  if (!nodes) {
    error = path + ": Nodes must be a number from 1 to 999";
    return false;
  }
  cfg.nodes = static_cast<int>(*nodes);
  cfg.log_path = Absolute(cfg.dir, get(k::kLog));
  cfg.text_dir = WithSlash(Absolute(cfg.dir, get(k::kTextDir)));
  std::string pex = Absolute(cfg.dir, get(k::kPexDir));
  while (pex.size() > 1 && pex.back() == '/') pex.pop_back();
  cfg.pex_dir = pex;
  cfg.bad_dir = WithSlash(Absolute(cfg.dir, get(k::kBadMailDir)));
  cfg.idle_seconds = platform::DecimalValue(get(k::kIdleSeconds));
  if (cfg.idle_seconds < 0) cfg.idle_seconds = 0;
  cfg.lock_wait_seconds = platform::DecimalValue(get(k::kLockWaitSeconds));
  if (cfg.lock_wait_seconds < 0) cfg.lock_wait_seconds = 0;
  cfg.new_callers_per_hour = platform::DecimalValue(get(k::kNewCallersPerHour));
  if (cfg.new_callers_per_hour < 0) cfg.new_callers_per_hour = 0;
  cfg.password_tries = platform::DecimalValue(get(k::kPasswordTries));
  if (cfg.password_tries < 0) cfg.password_tries = 0;
  cfg.lockout_minutes = platform::DecimalValue(get(k::kLockoutMinutes));
  if (cfg.lockout_minutes < 0) cfg.lockout_minutes = 0;
  if (const std::string deny = get(k::kDenyNames); !deny.empty())
    cfg.deny_names = Absolute(cfg.dir, deny);
  const std::string door_log_on = get(k::kDoorCallersLogOn);
  if (::strcasecmp(door_log_on.c_str(), "yes") == 0) {
    cfg.door_callers_log_on = true;
  } else if (::strcasecmp(door_log_on.c_str(), "no") != 0) {
    error = path + ": DoorCallersLogOn must be yes or no";
    return false;
  }
  cfg.group = get(k::kGroup);
  if (std::string why; !platform::AccessForGroup(cfg.group, cfg.access, why)) {
    error = path + ": Group: " + why;
    return false;
  }
  cfg.language = get(k::kLanguage);
  if (cfg.language.empty()) cfg.language = k::kLanguage.fallback;
  cfg.language_dir = WithSlash(Absolute(cfg.dir, get(k::kLanguageDir)));

  if (!LoadValidation(ini, get, path, cfg, error)) return false;

  for (const std::string& section : ini.Sections()) {
    if (!IsAreaSection(section)) continue;
    AreaConfig area;
    const std::optional<long long> number = platform::ParseNumber(
        section.substr(kAreaSectionPrefix.size()), 1, INT_MAX);
    area.number = number ? static_cast<int>(*number) : 0;
    if (area.number <= 0) {
      error = path + ": [" + section + "] needs a positive area number";
      return false;
    }
    if (cfg.FindArea(area.number) != nullptr) {
      error =
          path + ": area " + std::to_string(area.number) + " is defined twice";
      return false;
    }
    const std::string* name = ini.Find(section, k::kAreaName.name);
    const std::string* kind = ini.Find(section, k::kAreaKind.name);
    const std::string* base = ini.Find(section, k::kAreaBase.name);
    area.name = name ? *name : section;
    std::string kind_text = kind ? *kind : k::kAreaKind.fallback;
    if (::strcasecmp(kind_text.c_str(), "local") == 0) {
      area.kind = AreaKind::kLocal;
    } else if (::strcasecmp(kind_text.c_str(), "echo") == 0) {
      area.kind = AreaKind::kEcho;
    } else if (::strcasecmp(kind_text.c_str(), "net") == 0) {
      area.kind = AreaKind::kNet;
    } else {
      error = path + ": [" + section + "] Kind must be local, echo or net";
      return false;
    }
    if (base == nullptr || base->empty()) {
      error = path + ": [" + section + "] has no Base";
      return false;
    }
    area.base = Absolute(cfg.dir, *base);
    cfg.areas.push_back(area);
  }
  if (!LoadFidoNetConfig(ini, path, cfg, error)) return false;
  platform::SetCreationAccess(cfg.access);
  out = cfg;
  return true;
}

}  // namespace nuvarion::board
