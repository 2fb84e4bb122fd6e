// Checks of the FidoNet part of board.ini (board/config/fidonet_config.h):
// echo areas the scanner cannot name, links an area names but board.ini
// does not define, links anyone could pose as, and the questionnaire's
// answers posted where every linked board receives them.
#include <string>

#include "board/common/ftn_address.h"
#include "board/config/board_keys.h"
#include "module_base/config_keys.h"
#include "platform/decimal.h"
#include "sysop/check_context.h"

namespace nuvarion::sysop {
namespace {

constexpr char kBoardIni[] = "board.ini";

// The line of `key` in the [Area N] (or [Link ...]) section `matches`
// picks, 0 when it is not set; the section's header line when key is "".
template <typename Matches>
int LineIn(const board::IniFile& ini, Matches matches, const char* key) {
  const auto& sections = ini.Sections();
  for (size_t i = 0; i < sections.size(); ++i) {
    if (!matches(sections[i])) continue;
    if (*key == '\0') return ini.SectionLines()[i];
    for (const board::IniEntry& e : ini.entries()) {
      if (e.section == sections[i] && e.key == key) return e.line;
    }
  }
  return 0;
}

int AreaLine(const board::IniFile& ini, int number, const char* key) {
  return LineIn(
      ini,
      [&](const std::string& s) {
        return board::IsAreaSection(s) &&
               platform::DecimalValue(std::string_view(s).substr(
                   board::kAreaSectionPrefix.size())) == number;
      },
      key);
}

std::string AreaName(const board::AreaConfig& a) {
  return "Area " + std::to_string(a.number) + " (" + Utf8(a.name) + ")";
}

}  // namespace

void CheckFidoNet(CheckContext& ctx, const board::IniFile& ini) {
  namespace k = board::board_keys;
  const board::BoardConfig& b = ctx.board();
  const board::FidoNetConfig& f = b.fidonet;
  if (!f.configured) {
    for (const board::AreaConfig& a : b.areas) {
      if (a.links.empty()) continue;
      ctx.Add(Severity::kWarning, kBoardIni,
              AreaLine(ini, a.number, k::kAreaLinks.name), k::kAreaLinks.name,
              AreaName(a) +
                  " names links, but board.ini has no [FidoNet] or [Link] "
                  "section, so ftn scan sends it nowhere.");
    }
    return;
  }
  if (!ctx.HasOwnAddress()) {
    ctx.Add(Severity::kError, "AKA.PRO", 0, "",
            "FidoNet is set up in board.ini, but AKA.PRO gives the board no "
            "address, so ftn scan and ftn toss do nothing.");
  }
  for (const board::LinkConfig& l : f.links) {
    if (!l.packet_password.empty() || !l.binkp_password.empty()) continue;
    const std::string address = board::FormatNetAddress(l.address);
    ctx.Add(Severity::kWarning, kBoardIni,
            LineIn(
                ini,
                [&](const std::string& s) {
                  host::NetAddress a;
                  return board::IsLinkSection(s) &&
                         board::ParseNetAddress(
                             std::string_view(s).substr(
                                 board::kLinkSectionPrefix.size()),
                             a) &&
                         a == l.address;
                },
                ""),
            "",
            "Link " + address +
                " has neither a PacketPassword nor a BinkpPassword, so any "
                "caller who says he is " +
                address + " can post to every area linked with it.");
  }
  for (const board::AreaConfig& a : b.areas) {
    if (a.kind == board::AreaKind::kEcho && a.tag.empty()) {
      ctx.Add(Severity::kError, kBoardIni, AreaLine(ini, a.number, ""),
              k::kAreaTag.name,
              AreaName(a) +
                  " is an echo area without a Tag, so ftn scan sends none of "
                  "its messages and ftn toss can place none in it.");
    }
    if (!a.links.empty() && a.kind != board::AreaKind::kEcho) {
      ctx.Add(Severity::kWarning, kBoardIni,
              AreaLine(ini, a.number, k::kAreaLinks.name), k::kAreaLinks.name,
              AreaName(a) + " is a " + board::AreaKindName(a.kind) +
                  " area: only echo areas are sent to their Links.");
    }
    for (const host::NetAddress& link : a.links) {
      if (f.FindLink(link) != nullptr) continue;
      const std::string address = board::FormatNetAddress(link);
      ctx.Add(Severity::kError, kBoardIni,
              AreaLine(ini, a.number, k::kAreaLinks.name), k::kAreaLinks.name,
              AreaName(a) + " names the link " + address +
                  ", but board.ini has no [Link " + address +
                  "] section, so nothing is sent to it or taken from it.");
    }
  }
}

void CheckFidoNetReports(CheckContext& ctx, const ConfigFile& file) {
  namespace keys = ::nuvarion::keys;
  const board::BoardConfig& b = ctx.board();
  auto warn = [&](const char* key, std::optional<std::string> value,
                  const std::string& what) {
    if (!value) return;
    const board::AreaConfig* a = b.FindArea(platform::DecimalValue(*value));
    if (a == nullptr || a->kind != board::AreaKind::kEcho || a->links.empty())
      return;
    ctx.Add(Severity::kWarning, file.shown, file.Line(key), key,
            std::string(key) + " " + std::to_string(a->number) + " (" +
                Utf8(a->name) + ") is an echo area with links: " + what +
                " go to every linked board, and from there to every board "
                "that carries " +
                Utf8(a->tag.empty() ? a->name : a->tag) + ".");
  };
  const std::optional<std::string> type = file.Value(keys::kMsgType.name);
  if (type && !type->empty() && (type->front() == 'E' || type->front() == 'e'))
    warn(keys::kMsgArea.name, file.Value(keys::kMsgArea.name),
         "each new caller's answers (address, phone numbers, birth date)");
  warn(keys::kWelcomeMsgArea.name, file.Value(keys::kWelcomeMsgArea.name),
       "the welcome messages to new callers");
}

}  // namespace nuvarion::sysop
