// The packets one run of the scanner or tosser writes, one per destination
// node: each made or added to under the node's .bsy flag, which is held
// until the outbox is destroyed.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "board/config/board_config.h"
#include "board/ftn/outbound.h"
#include "board/ftn/packet_writer.h"

namespace nuvarion::board::ftn {

class Outbox {
 public:
  Outbox(const BoardConfig& config, std::vector<host::NetAddress> akas);

  // The board's address to write as the origin of mail for `dest`: its AKA
  // in that zone, else its first.
  const host::NetAddress& OwnAddressFor(const host::NetAddress& dest) const;

  // The packet for `dest`, made or opened the first time it is asked for.
  // nullptr with a reason when the .bsy flag or the packet cannot be had.
  PacketWriter* For(const host::NetAddress& dest, std::string& error);

  // Finishes every packet still open, each flushed to disk; the next For()
  // opens them again. False with the first reason.
  bool FinishAll(std::string& error);

  // Drops every packet not finished, each put back as it was.
  void AbandonAll();

 private:
  struct Node {
    host::NetAddress address;
    std::unique_ptr<BusyFlag> busy;
    std::unique_ptr<PacketWriter> writer;
  };
  const BoardConfig& config_;
  std::vector<host::NetAddress> akas_;
  std::vector<Node> nodes_;
};

// "Z:N/F" of every address, blanks between.
std::string AddressList(const std::vector<host::NetAddress>& list);

}  // namespace nuvarion::board::ftn
