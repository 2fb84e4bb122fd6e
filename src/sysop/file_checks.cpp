// Checks of the files a configuration names: screens, download offers, the
// welcome template and the host files it needs.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "board/menus/menu.h"
#include "module_base/config_keys.h"
#include "module_base/formats.h"
#include "platform/decimal.h"
#include "platform/dos_path.h"
#include "platform/letter_case.h"
#include "platform/text_file.h"
#include "sysop/check_context.h"
#include "sysop/template_scan.h"

namespace nuvarion::sysop {
namespace {

bool HasDriveLetter(std::string_view name) {
  return name.size() >= 2 &&
         std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':';
}

// Said after a missing file whose name begins with a DOS drive letter.
std::string DriveHint(std::string_view name) {
  return HasDriveLetter(name)
             ? " (a drive letter means nothing on this board; name the file "
               "relative to node1/ or by its full path)"
             : "";
}

void CheckScreen(CheckContext& ctx, const ConfigFile& f, const char* key,
                 const char* which) {
  const std::optional<std::string> name = f.Value(key);
  if (!name) return;
  const int line = f.Line(key);
  const std::string k = key;
  if (name->empty()) {
    ctx.Add(Severity::kWarning, f.shown, line, k,
            k + " is empty, so no " + which + " screen is shown.");
    return;
  }
  if (name->find_first_of(std::string_view("/\\\0", 3)) != std::string::npos ||
      *name == "." || *name == "..") {
    ctx.Add(Severity::kWarning, f.shown, line, k,
            k + " " + Quoted(*name) +
                " holds a path, which the board refuses: "
                "screens are named without a directory and taken from " +
                ctx.Shown(ctx.board().text_dir) + ".");
    return;
  }
  for (const char* ext : board::kScreenExtensions) {
    if (platform::FileExists(ctx.board().text_dir + *name + ext)) return;
  }
  ctx.Add(Severity::kWarning, f.shown, line, k,
          k + " screen " + Utf8(*name) + " is not in " +
              ctx.Shown(ctx.board().text_dir) + " (looked for " + Utf8(*name) +
              " with no extension, .ANS, .AVT and .ASC), so no " + which +
              " screen is shown.");
}

void CheckOffer(CheckContext& ctx, const ConfigFile& f, const char* key,
                const char* what) {
  const std::optional<std::string> name = f.Value(key);
  if (!name) return;
  const std::string path = ctx.FromNodeDir(*name);
  if (!name->empty() && platform::FindFirst(path)) return;
  const bool wild = name->find_first_of("*?") != std::string::npos;
  ctx.Add(Severity::kWarning, f.shown, f.Line(key), key,
          std::string(key) + " " + Utf8(*name) + ": " +
              (wild ? "no file matches " : "no such file as ") +
              Utf8(ctx.Shown(path)) + DriveHint(*name) + ", so " + what +
              " never offered.");
}

// "~N ~S ~L ~X ~E ~T ~K".
std::string CodeList() {
  std::string out;
  for (const char* c = kTemplateCodes; *c != '\0'; ++c) {
    if (!out.empty()) out += ' ';
    out += kTemplateLead;
    out += *c;
  }
  return out;
}

bool LimitsHasLevel(const std::string& bytes, int level) {
  for (size_t at = 0; at + kLimitsRecordSize <= bytes.size();
       at += kLimitsRecordSize) {
    const size_t lo = at + kLimitsLevelOffset;
    const int rec = static_cast<uint8_t>(bytes[lo]) |
                    (static_cast<uint8_t>(bytes[lo + 1]) << 8);
    if (rec == (level & 0xFFFF)) return true;
  }
  return false;
}

void CheckTemplate(CheckContext& ctx, const std::string& shown,
                   const std::string& bytes) {
  const TemplateScan scan = ScanTemplate(bytes);
  for (const TemplateSlip& slip : scan.slips) {
    std::string text;
    switch (slip.kind) {
      case TemplateSlip::kNotACode: {
        const char up = platform::AsciiUpper(slip.byte);
        const bool lower_code =
            up != slip.byte && std::strchr(kTemplateCodes, up) != nullptr;
        text =
            Quoted(std::string(1, kTemplateLead) + slip.byte) +
            " is not a template code, so both characters are left out" +
            (lower_code ? ". Codes are upper case: write " +
                              std::string(1, kTemplateLead) + up + "."
                        : ". Codes are " + CodeList() + ", and " +
                              std::string(2, kTemplateLead) + " for a tilde.");
        break;
      }
      case TemplateSlip::kBeforeLineEnd:
        text =
            "A tilde at the end of a line is no code: it and the line end are "
            "left out, so the next line joins this one.";
        break;
      case TemplateSlip::kAtEnd:
        text = "The template ends with a tilde, which is left out.";
        break;
    }
    ctx.Add(Severity::kWarning, shown, slip.line, "", text);
  }
  if (scan.first_limits_line == 0) return;
  std::string limits;
  if (!platform::ReadBinaryFile(ctx.dir() + kLimitsFileName, limits)) {
    ctx.Add(Severity::kWarning, shown, scan.first_limits_line, "",
            "The template uses ~T or ~K, but LIMITS.PRO cannot be read, so "
            "\"--\" is written in their place.");
  } else if (ctx.new_level && !LimitsHasLevel(limits, *ctx.new_level)) {
    ctx.Add(
        Severity::kWarning, shown, scan.first_limits_line, "",
        "The template uses ~T or ~K, but LIMITS.PRO has no record for level " +
            std::to_string(*ctx.new_level) +
            " (TOLEVEL), so \"--\" is written in their place.");
  }
}

}  // namespace

void CheckScreensAndOffers(CheckContext& ctx, const ConfigFile& f) {
  CheckScreen(ctx, f, keys::kAnsi1.name, "opening");
  CheckScreen(ctx, f, keys::kAnsi2.name, "closing");
  CheckOffer(ctx, f, keys::kRulesFile.name, "the rules are");
  CheckOffer(ctx, f, keys::kInfoFile.name, "the information file is");
}

void CheckWelcome(CheckContext& ctx, const ConfigFile& f,
                  std::vector<std::string>& templates_seen) {
  const std::optional<std::string> file = f.Value(keys::kWelcomeMsgFile.name);
  const std::optional<std::string> area = f.Value(keys::kWelcomeMsgArea.name);
  if (!file && !area) return;
  if (!file || !area) {
    const char* set = file ? "WelcomeMsgFile" : "WelcomeMsgArea";
    const char* unset = file ? "WelcomeMsgArea" : "WelcomeMsgFile";
    ctx.Add(Severity::kWarning, f.shown, f.Line(set), set,
            std::string(set) + " is set but " + unset +
                " is not, so no welcome message is sent.");
    return;
  }
  const int number = platform::DecimalValue(*area);
  const bool area_ok = ctx.IsArea(number);
  if (!area_ok) {
    ctx.Add(Severity::kWarning, f.shown, f.Line(keys::kWelcomeMsgArea.name),
            "WelcomeMsgArea",
            "WelcomeMsgArea " + Quoted(*area) +
                " is not a message area of this board (board.ini has " +
                ctx.AreaList() + "), so no welcome message is sent.");
  }
  if (area_ok) {
    const board::AreaConfig& a = *ctx.board().FindArea(number);
    const char* why =
        a.kind == board::AreaKind::kNet
            ? " is a net area, which takes netmail only"
        : a.kind == board::AreaKind::kEcho && !ctx.HasOwnAddress()
            ? " is an echo area, but the board has no address of its own "
              "(AKA.PRO)"
            : nullptr;
    if (why != nullptr) {
      ctx.Add(Severity::kError, f.shown, f.Line(keys::kWelcomeMsgArea.name),
              "WelcomeMsgArea",
              "WelcomeMsgArea " + std::to_string(a.number) + " (" +
                  Utf8(a.name) + ")" + why +
                  ": every new caller sees \"Error posting message\" and the "
                  "welcome message goes to bad mail.");
    }
  }
  const std::string path = ctx.FromNodeDir(*file);
  // The composer reads the template as the board shows it: code page 437.
  std::string bytes;
  std::vector<board::UnmappedChar> unmapped;
  if (!platform::FileExists(path) ||
      !board::ReadSysopText(path, bytes, &unmapped)) {
    // The composer looks for the template only once it has found the area;
    // without it the run ends there, before the closing screen.
    ctx.Add(area_ok ? Severity::kError : Severity::kWarning, f.shown,
            f.Line(keys::kWelcomeMsgFile.name), "WelcomeMsgFile",
            "WelcomeMsgFile " + Utf8(*file) + ": no such file as " +
                Utf8(ctx.Shown(path)) + DriveHint(*file) +
                (area_ok ? ", so every run ends at the welcome message, before "
                           "the closing screen."
                         : "."));
    return;
  }
  const std::string shown = ctx.Shown(path);
  if (std::find(templates_seen.begin(), templates_seen.end(), path) !=
      templates_seen.end())
    return;
  templates_seen.push_back(path);
  ctx.NoteFileRead(shown);
  CheckUnmapped(ctx, shown, unmapped);
  CheckTemplate(ctx, shown, bytes);
}

}  // namespace nuvarion::sysop
