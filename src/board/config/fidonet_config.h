// The FidoNet part of board.ini: where packets come in and go out, the
// links the board exchanges mail with, and per echo area its tag, origin
// line and links. The board's own addresses are those of AKA.PRO.
//
//   [FidoNet]
//   Inbound = inbound            ; binkd's secure inbound
//   Outbound = outbound          ; the BSO outbound of the default zone
//   BadPackets = inbound/bad     ; packets the tosser will not take
//   [Link 1:234/6]
//   PacketPassword = s3cret      ; up to 8 characters, empty for none
//   BinkpPassword = s3cret       ; for binkd's node line (docs/fidonet.md)
//   [Area 2]
//   Tag = NUVARION.TEST
//   Origin = The Test Board
//   Links = 1:234/6 1:234/7
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "board/config/board_problem.h"
#include "host/records.h"

namespace nuvarion::board {

class IniFile;
struct BoardConfig;

inline constexpr std::string_view kLinkSectionPrefix = "Link ";
inline constexpr char kFidoNetSectionName[] = "FidoNet";
inline constexpr size_t kPacketPasswordMax = 8;

struct LinkConfig {
  host::NetAddress address;
  std::string packet_password;  // "" for none
  std::string binkp_password;
};

struct FidoNetConfig {
  // True when board.ini has a [FidoNet] or a [Link] section: the board
  // then exchanges mail, and every echo area needs a Tag.
  bool configured = false;
  std::string inbound, outbound, bad_packets;  // absolute, ending with '/'
  std::vector<LinkConfig> links;

  const LinkConfig* FindLink(const host::NetAddress& address) const;
};

// True for "[Link ...]" headers (any letter case).
bool IsLinkSection(std::string_view section);

// Reads [FidoNet], the [Link] sections and the FidoNet keys of the areas
// into `config` (whose areas are read already). Adds a problem for each
// link address or link list that cannot be read, packet password over 8
// characters, or link named twice, and reads on.
void LoadFidoNetConfig(const IniFile& ini, BoardConfig& config,
                       BoardProblems& problems);

}  // namespace nuvarion::board
