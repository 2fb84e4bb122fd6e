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

bool LoadFidoNetConfig(const IniFile& ini, const std::string& path,
                       BoardConfig& cfg, std::string& error) {
  namespace k = board_keys;
  FidoNetConfig& f = cfg.fidonet;
  auto get = [&](const BoardKey& key) {
    const std::string* v = ini.Find(kFidoNetSectionName, key.name);
    return v ? *v : std::string(key.fallback);
  };
  f.inbound = Folder(cfg.dir, get(k::kInbound));
  f.outbound = Folder(cfg.dir, get(k::kOutbound));
  f.bad_packets = Folder(cfg.dir, get(k::kBadPackets));
  for (const std::string& section : ini.Sections()) {
    if (section == kFidoNetSectionName) f.configured = true;
    if (!IsLinkSection(section)) continue;
    f.configured = true;
    LinkConfig link;
    const std::string_view address =
        std::string_view(section).substr(kLinkSectionPrefix.size());
    if (!ParseNetAddress(address, link.address)) {
      error = path + ": [" + section +
              "] wants a link address as zone:net/node, e.g. [Link 1:234/6]";
      return false;
    }
    if (f.FindLink(link.address) != nullptr) {
      error = path + ": link " + FormatNetAddress(link.address) +
              " is defined twice";
      return false;
    }
    if (const std::string* pw = ini.Find(section, k::kPacketPassword.name))
      link.packet_password = *pw;
    if (link.packet_password.size() > kPacketPasswordMax) {
      error = path + ": [" + section +
              "] PacketPassword is longer than 8 characters";
      return false;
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
      if (const std::string* v = ini.Find(s, k::kAreaLinks.name)) {
        std::string bad;
        if (!ParseLinks(*v, area.links, bad)) {
          error = path + ": [" + s + "] Links holds \"" + bad +
                  "\", which is no address (zone:net/node)";
          return false;
        }
      }
      break;
    }
  }
  return true;
}

}  // namespace nuvarion::board
