// FidoNet addresses as the board writes them, and the board's own address.
#pragma once

#include <string>

#include "host/records.h"

namespace nuvarion::board {

// "zone:net/node", with ".point" when the point is not 0.
std::string FormatNetAddress(const host::NetAddress& address);

// The board's first address: the first 8-byte record of AKA.PRO (zone, net,
// node, point, 16-bit little-endian each). False with a one-line reason when
// the file is missing or shorter than one record.
bool ReadFirstAka(const std::string& path, host::NetAddress& out,
                  std::string& error);

}  // namespace nuvarion::board
