// The BinkleyTerm-style outbound of FTS-5005: where the packets for a node
// wait for the mailer, and the .bsy flag that keeps a mailer and a scanner
// or tosser from working on one node's files at once.
#pragma once

#include <chrono>
#include <string>

#include "host/records.h"

namespace nuvarion::board::ftn {

// The path of a node's files without extension: outbound/NNNNFFFF for the
// default zone, outbound.ZZZ/NNNNFFFF for another, and NNNNFFFF.pnt/0000PPPP
// for a point (every number in lower-case hex). `outbound` ends with '/'.
std::string OutboundStem(const std::string& outbound, uint16_t default_zone,
                         const host::NetAddress& node);

// The node's .bsy flag, made with O_EXCL (holding this process's id) and
// removed when the flag is destroyed.
class BusyFlag {
 public:
  BusyFlag() = default;
  ~BusyFlag();
  BusyFlag(const BusyFlag&) = delete;
  BusyFlag& operator=(const BusyFlag&) = delete;

  // Makes STEM.bsy (and the folders to it), waiting at most `wait` while
  // another program holds it. False with a one-line reason.
  bool Take(const std::string& stem, std::chrono::milliseconds wait,
            std::string& error);

 private:
  std::string path_;
};

}  // namespace nuvarion::board::ftn
