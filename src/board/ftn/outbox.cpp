#include "board/ftn/outbox.h"

#include "board/common/ftn_address.h"
#include "platform/env.h"

namespace nuvarion::board::ftn {

Outbox::Outbox(const BoardConfig& config, std::vector<host::NetAddress> akas)
    : config_(config), akas_(std::move(akas)) {}

const host::NetAddress& Outbox::OwnAddressFor(
    const host::NetAddress& dest) const {
  for (const host::NetAddress& a : akas_) {
    if (a.zone == dest.zone) return a;
  }
  return akas_.front();
}

PacketWriter* Outbox::For(const host::NetAddress& dest, std::string& error) {
  Node* node = nullptr;
  for (Node& n : nodes_) {
    if (n.address == dest) node = &n;
  }
  const std::string stem =
      OutboundStem(config_.fidonet.outbound, akas_.front().zone, dest);
  if (node == nullptr) {
    auto busy = std::make_unique<BusyFlag>();
    if (!busy->Take(stem, std::chrono::seconds(config_.lock_wait_seconds),
                    error))
      return nullptr;
    nodes_.push_back({dest, std::move(busy), nullptr});
    node = &nodes_.back();
  }
  if (node->writer) return node->writer.get();
  PacketHeader h;
  h.orig = OwnAddressFor(dest);
  h.dest = dest;
  if (const LinkConfig* link = config_.fidonet.FindLink(dest))
    h.password = link->packet_password;
  platform::Env& env = platform::CurrentEnv();
  std::tm tm{};
  env.LocalTime(env.NowSeconds(), tm);
  h.year = static_cast<uint16_t>(tm.tm_year + 1900);
  h.month = static_cast<uint16_t>(tm.tm_mon);
  h.day = static_cast<uint16_t>(tm.tm_mday);
  h.hour = static_cast<uint16_t>(tm.tm_hour);
  h.minute = static_cast<uint16_t>(tm.tm_min);
  h.second = static_cast<uint16_t>(tm.tm_sec);
  auto writer = std::make_unique<PacketWriter>();
  // Normal flavour: the mailer sends it at the next session with the node.
  if (!writer->Open(stem + ".out", h, error)) return nullptr;
  node->writer = std::move(writer);
  return node->writer.get();
}

bool Outbox::FinishAll(std::string& error) {
  bool ok = true;
  for (Node& n : nodes_) {
    if (!n.writer) continue;
    if (ok && !n.writer->Finish(error)) ok = false;
    n.writer.reset();
  }
  return ok;
}

void Outbox::AbandonAll() {
  for (Node& n : nodes_) n.writer.reset();
}

std::string AddressList(const std::vector<host::NetAddress>& list) {
  std::string out;
  for (const host::NetAddress& a : list) {
    if (!out.empty()) out += ' ';
    out += FormatNetAddress(a);
  }
  return out;
}

}  // namespace nuvarion::board::ftn
