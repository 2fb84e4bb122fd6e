// FidoNet addresses as the board writes them, and the board's own address.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/records.h"

namespace nuvarion::board {

// "zone:net/node", with ".point" when the point is not 0.
std::string FormatNetAddress(const host::NetAddress& address);

// The board's first address: the first 8-byte record of AKA.PRO (zone, net,
// node, point, 16-bit little-endian each). False with a one-line reason when
// the file is missing or shorter than one record.
bool ReadFirstAka(const std::string& path, host::NetAddress& out,
                  std::string& error);

// Every address of AKA.PRO, in file order (records of all zeros left out).
bool ReadAkas(const std::string& path, std::vector<host::NetAddress>& out,
              std::string& error);

// "zone:net/node" or "zone:net/node.point", an "@domain" after it ignored;
// every part a decimal number up to 65535, zone and net not 0. False for
// anything else.
bool ParseNetAddress(std::string_view text, host::NetAddress& out);

}  // namespace nuvarion::board
