#include "board/config/fidonet_config.h"

#include <strings.h>

#include "board/common/ftn_address.h"
#include "board/config/board_config.h"
#include "board/config/board_keys.h"
#include "board/config/ini_file.h"

namespace nuvarion::board {
namespace {

std::string Folder(const std::string& dir, const std::string& path) {
  std::string s = !path.empty() && path[0] == '/' ? path : dir + path;
  if (s.empty() || s.back() != '/') s += '/';
  return s;
}

// The addresses of a Links value, blanks between them.
bool ParseLinks(std::string_view text, std::vector<host::NetAddress>& out,
                std::string& bad) {
  while (!text.empty()) {
    const size_t start = text.find_first_not_of(" \t,");
    if (start == std::string_view::npos) break;
    text.remove_prefix(start);
    const size_t end = std::min(text.find_first_of(" \t,"), text.size());
    host::NetAddress a;
    if (!ParseNetAddress(text.substr(0, end), a)) {
      bad = std::string(text.substr(0, end));
      return false;
    }
    out.push_back(a);
    text.remove_prefix(end);
  }
  return true;
}

}  // namespace

const LinkConfig* FidoNetConfig::FindLink(
    const host::NetAddress& address) const {
  for (const LinkConfig& l : links) {
    if (l.address == address) return &l;
  }
  return nullptr;
}

bool IsLinkSection(std::string_view section) {
  return section.size() > kLinkSectionPrefix.size() &&
         ::strncasecmp(section.data(), kLinkSectionPrefix.data(),
                       kLinkSectionPrefix.size()) == 0;
}

void LoadFidoNetConfig(const IniFile& ini, BoardConfig& cfg,
                       BoardProblems& problems) {
  namespace k = board_keys;
  FidoNetConfig& f = cfg.fidonet;
  auto get = [&](const BoardKey& key) {
    const std::string* v = ini.Find(kFidoNetSectionName, key.name);
    return v ? *v : std::string(key.fallback);
  };
  f.inbound = Folder(cfg.dir, get(k::kInbound));
  f.outbound = Folder(cfg.dir, get(k::kOutbound));
  f.bad_packets = Folder(cfg.dir, get(k::kBadPackets));
  const std::vector<std::string>& sections = ini.Sections();
  for (size_t i = 0; i < sections.size(); ++i) {
    const std::string& section = sections[i];
    const int header_line = ini.SectionLines()[i];
    if (section == kFidoNetSectionName) f.configured = true;
    if (!IsLinkSection(section)) continue;
    f.configured = true;
    LinkConfig link;
    const std::string_view address =
        std::string_view(section).substr(kLinkSectionPrefix.size());
    if (!ParseNetAddress(address, link.address)) {
      problems.push_back({header_line, "",
                          "[" + ProblemValue(section) +
                              "] wants a link address as zone:net/node, e.g. "
                              "[Link 1:234/6]"});
      continue;
    }
    if (f.FindLink(link.address) != nullptr) {
      problems.push_back(
          {header_line, "",
           "link " + FormatNetAddress(link.address) + " is defined twice"});
      continue;
    }
    if (const IniEntry* pw = ini.FindEntry(section, k::kPacketPassword.name)) {
      link.packet_password = pw->value;
      if (link.packet_password.size() > kPacketPasswordMax) {
        problems.push_back({pw->line, k::kPacketPassword.name,
                            "[" + ProblemValue(section) +
                                "] PacketPassword is longer than 8 "
                                "characters"});
        link.packet_password.resize(kPacketPasswordMax);
      }
    }
    if (const std::string* pw = ini.Find(section, k::kBinkpPassword.name))
      link.binkp_password = *pw;
    f.links.push_back(link);
  }
  for (AreaConfig& area : cfg.areas) {
    const std::string section = "Area " + std::to_string(area.number);
    // Area sections match in any letter case: find this area's own.
    for (const std::string& s : ini.Sections()) {
      if (!IsAreaSection(s) || ::strcasecmp(s.c_str(), section.c_str()) != 0)
        continue;
      if (const std::string* v = ini.Find(s, k::kAreaTag.name)) area.tag = *v;
      if (const std::string* v = ini.Find(s, k::kAreaOrigin.name))
        area.origin = *v;
      if (const IniEntry* v = ini.FindEntry(s, k::kAreaLinks.name)) {
        std::string bad;
        if (!ParseLinks(v->value, area.links, bad)) {
          problems.push_back({v->line, k::kAreaLinks.name,
                              "[" + ProblemValue(s) + "] Links holds \"" +
                                  ProblemValue(bad) +
                                  "\", which is no address (zone:net/node)"});
        }
      }
      break;
    }
  }
}

}  // namespace nuvarion::board
