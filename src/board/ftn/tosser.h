// `nuvarion ftn toss`: the packets in the inbound into the board's areas.
//
// A packet is taken only from a link of board.ini, addressed to one of the
// board's own addresses (AKA.PRO), with the link's packet password. It is
// read through once before anything is stored, so a packet from an unknown
// link, with a wrong password, cut short or malformed is moved whole to the
// BadPackets folder with nothing of it stored. Echomail goes to the area
// with its Tag, if the packet's link is one of that area's Links; netmail
// for the board's own addresses goes to its first net area. A message for
// an area the board does not carry (or does not share with that link) is
// kept in a packet of its own in BadPackets. Each of these is one line in
// the log and makes the toss fail (exit 1).
//
// Stored messages carry correct CRCs, OADDRESS from the origin line, SEEN-BY
// and PATH as their own subfields and TZUTC as TZUTCINFO. A dupe ring of
// MSGIDs (dupe_ring.h) stores a message once however often it comes.
// Echomail goes on to the area's other links that have not seen it, with
// SEEN-BY and PATH brought up to date, so the board can be a small hub.
// Only after every base is committed is the packet removed from the
// inbound; a toss that fails midway leaves it there to be tossed again.
#pragma once

#include <functional>
#include <string>

#include "board/config/board_config.h"

namespace nuvarion::board::ftn {

struct TossOptions {
  bool sync = true;  // off only for benchmarks
};

struct TossResult {
  size_t packets = 0, stored = 0, dupes = 0, forwarded = 0;
  bool failed = false;
};

TossResult Toss(const BoardConfig& config,
                const std::function<void(const std::string&)>& log,
                const TossOptions& options = {});

}  // namespace nuvarion::board::ftn
