// `nuvarion ftn scan`: the board's new messages out to its links. Every
// echo area with a Tag and Links, and every net area, is read under the JAM
// lock; each message the board wrote itself (LOCAL) and has not sent yet
// goes into a Type-2+ packet in the BSO outbound of each link (netmail: of
// its destination), under that node's .bsy flag, and is then marked SENT
// with its DateProcessed. The packets are on disk before the base says
// SENT, so a scan that dies midway sends a message twice at worst (the far
// end's dupe check takes it once), never loses one.
#pragma once

#include <functional>
#include <string>

#include "board/config/board_config.h"

namespace nuvarion::board::ftn {

struct ScanOptions {
  bool sync = true;  // off only for benchmarks
};

struct ScanResult {
  size_t exported = 0;  // messages, not copies
  bool failed = false;  // something was logged that the sysop must see
};

ScanResult Scan(const BoardConfig& config,
                const std::function<void(const std::string&)>& log,
                const ScanOptions& options = {});

}  // namespace nuvarion::board::ftn
