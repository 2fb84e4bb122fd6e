#include "board/ftn/scanner.h"

#include <algorithm>

#include "board/common/ftn_address.h"
#include "board/common/progress_line.h"
#include "board/ftn/message_text.h"
#include "board/ftn/outbox.h"
#include "board/ftn/packet_format.h"
#include "board/messages/echo_lines.h"
#include "board/messages/jam/locked_base.h"
#include "platform/env.h"
#include "platform/file_names.h"

namespace nuvarion::board::ftn {
namespace {

namespace sf = jam::subfield;
namespace attr = jam::attribute;

// Messages marked per commit: the scan's memory stays the same however
// many messages wait.
constexpr size_t kBatch = 4096;

uint32_t LocalNow() {
  platform::Env& env = platform::CurrentEnv();
  const std::time_t now = env.NowSeconds();
  std::tm tm{};
  env.LocalTime(now, tm);
  return static_cast<uint32_t>(now + tm.tm_gmtoff);
}

std::string Data(const jam::SubfieldView* s) {
  return s ? std::string(s->data) : std::string();
}

// The subfields as kludge lines: MSGID and REPLY first (FTS-0009), then
// PID, the other kludges and TZUTC (FTS-4008 writes no "+").
void AppendKludges(std::string& out,
                   const std::vector<jam::SubfieldView>& subfields) {
  auto line = [&](std::string_view name, std::string_view data) {
    out += '\x01';
    out += name;
    out += data;
    out += '\r';
  };
  if (auto* s = jam::FindSubfield(subfields, sf::kMsgId))
    line("MSGID: ", s->data);
  if (auto* s = jam::FindSubfield(subfields, sf::kReplyId))
    line("REPLY: ", s->data);
  if (auto* s = jam::FindSubfield(subfields, sf::kPid)) {
    line("PID: ", s->data);
  } else {
    line("PID: ", kTearProgram);
  }
  for (const jam::SubfieldView& s : subfields) {
    if (s.id == sf::kFtsKludge) line("", s.data);
  }
  if (auto* s = jam::FindSubfield(subfields, sf::kTzUtcInfo)) {
    std::string_view tz = s->data;
    if (tz.starts_with('+')) tz.remove_prefix(1);
    line("TZUTC: ", tz);
  }
}

std::string Kludges(const std::vector<jam::SubfieldView>& subfields) {
  std::string out;
  AppendKludges(out, subfields);
  return out;
}

// Fills `m` (its strings reused) but for the text.
void Pack(const jam::MessageHeader& header,
          const std::vector<jam::SubfieldView>& subfields,
          const host::NetAddress& orig, const host::NetAddress& dest,
          PackedMessage& m) {
  auto data = [&](uint16_t id, std::string& out) {
    const jam::SubfieldView* s = jam::FindSubfield(subfields, id);
    if (s == nullptr) {
      out.clear();
    } else {
      out.assign(s->data.data(), s->data.size());
    }
  };
  m.attribute = 0;
  m.orig_node = orig.node;
  m.orig_net = orig.net;
  m.dest_node = dest.node;
  m.dest_net = dest.net;
  m.date_time = FtsDateTime(header.date_written);
  data(sf::kSenderName, m.from);
  data(sf::kReceiverName, m.to);
  data(sf::kSubject, m.subject);
}

PackedMessage Packed(const jam::MessageHeader& header,
                     const std::vector<jam::SubfieldView>& subfields,
                     const host::NetAddress& orig,
                     const host::NetAddress& dest) {
  PackedMessage m;
  Pack(header, subfields, orig, dest, m);
  return m;
}

void AppendBody(std::string& text, std::string_view body) {
  text.append(body);
  if (!body.empty() && body.back() != '\r') text += '\r';
}

class AreaScan {
 public:
  AreaScan(const BoardConfig& config, const AreaConfig& area, Outbox& outbox,
           const std::vector<host::NetAddress>& akas,
           const std::function<void(const std::string&)>& log,
           const ScanOptions& options)
      : config_(config),
        area_(area),
        outbox_(outbox),
        akas_(akas),
        log_(log),
        options_(options) {}

  // False after a line in the log.
  bool Run(size_t& exported) {
    const std::string what = "ftn scan: area " + std::to_string(area_.number) +
                             " (" +
                             (area_.tag.empty() ? area_.name : area_.tag) + ")";
    if (!platform::Exists(area_.base + ".jhr")) return true;  // nothing posted
    const platform::LockWait wait{
        std::chrono::seconds(config_.lock_wait_seconds), {}};
    size_t next = 0, sent = 0;
    for (;;) {
      jam::LockedBase base;
      std::string error;
      if (!base.Open(area_.base, false, wait, error)) {
        log_(what + ": " + error);
        return false;
      }
      size_t marked = 0;
      const uint32_t now = LocalNow();
      for (; next < base.size() && marked < kBatch; ++next) {
        jam::MessageHeader header;
        std::vector<jam::SubfieldView> subfields;
        std::string_view text;
        const auto slot = base.Read(next, header, subfields, text, error);
        if (slot == jam::LockedBase::Slot::kDamaged) {
          outbox_.AbandonAll();
          log_(what + ": " + error + "; nothing of it is sent");
          return false;
        }
        if (slot != jam::LockedBase::Slot::kMessage) continue;
        if ((header.attribute & attr::kLocal) == 0 ||
            (header.attribute & attr::kSent) != 0)
          continue;
        const bool ok = area_.kind == AreaKind::kNet
                            ? Netmail(header, subfields, text, error)
                            : Echomail(header, subfields, text, error);
        if (!ok) {
          outbox_.AbandonAll();
          log_(what + ": " + error + "; nothing of it is sent");
          return false;
        }
        if (!sent_this_) continue;
        base.MarkSent(next, now);
        ++marked;
      }
      if (marked == 0) return Done(what, sent);
      if (!outbox_.FinishAll(error) || !base.Commit(options_.sync, error)) {
        log_(what + ": " + error + "; " + std::to_string(marked) +
             " messages are not marked sent and go again next time");
        return false;
      }
      sent += marked;
      exported += marked;
      if (next >= base.size()) return Done(what, sent);
    }
  }

 private:
  bool Done(const std::string& what, size_t sent) {
    if (sent > 0)
      log_(what + ": " + std::to_string(sent) +
           (sent == 1 ? " message" : " messages") + " to " +
           AddressList(sent_to_));
    return true;
  }

  void Note(const host::NetAddress& a) {
    if (std::find(sent_to_.begin(), sent_to_.end(), a) == sent_to_.end())
      sent_to_.push_back(a);
  }

  // What every echomail message of the area ends with, and its links.
  void PrepareEcho() {
    const host::NetAddress& own = akas_.front();
    // The board and every link it sends to have seen it (FTS-0004).
    std::vector<NetNode> seen{{own.net, own.node}};
    for (const host::NetAddress& l : area_.links) {
      // A link board.ini does not define gets nothing (check says so).
      if (config_.fidonet.FindLink(l) == nullptr) continue;
      links_.push_back(l);
      seen.push_back({l.net, l.node});
    }
    std::sort(seen.begin(), seen.end());
    seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
    for (const std::string& line : NetNodeLines(seen))
      echo_tail_ += "SEEN-BY: " + line + "\r";
    echo_tail_ +=
        "\x01PATH: " + NetNodeLines({{own.net, own.node}}).front() + "\r";
    echo_head_ = "AREA:" + area_.tag + "\r";
    prepared_ = true;
  }

  bool Echomail(const jam::MessageHeader& header,
                const std::vector<jam::SubfieldView>& subfields,
                std::string_view body, std::string& error) {
    if (!prepared_) PrepareEcho();
    sent_this_ = true;
    std::string& text = packed_.text;
    text = echo_head_;
    AppendKludges(text, subfields);
    AppendBody(text, body);
    if (!HasOriginLine(body)) text += TearAndOrigin(area_, akas_.front());
    text += echo_tail_;
    for (const host::NetAddress& link : links_) {
      PacketWriter* w = outbox_.For(link, error);
      if (w == nullptr) return false;
      Pack(header, subfields, outbox_.OwnAddressFor(link), link, packed_);
      if (!w->Add(packed_, error)) return false;
      Note(link);
    }
    return true;
  }

  bool Netmail(const jam::MessageHeader& header,
               const std::vector<jam::SubfieldView>& subfields,
               std::string_view body, std::string& error) {
    sent_this_ = false;
    host::NetAddress dest;
    if (!ParseNetAddress(Data(jam::FindSubfield(subfields, sf::kDAddress)),
                         dest))
      return true;  // not for another node
    for (const host::NetAddress& a : akas_) {
      if (a == dest) return true;  // the board's own: it stays here
    }
    host::NetAddress orig = outbox_.OwnAddressFor(dest);
    host::NetAddress written;
    if (ParseNetAddress(Data(jam::FindSubfield(subfields, sf::kOAddress)),
                        written))
      orig = written;
    // FTS-4001: the zones in INTL, the points in FMPT and TOPT.
    std::string text =
        "\x01INTL " + std::to_string(dest.zone) + ":" +
        std::to_string(dest.net) + "/" + std::to_string(dest.node) + " " +
        std::to_string(orig.zone) + ":" + std::to_string(orig.net) + "/" +
        std::to_string(orig.node) + "\r";
    if (orig.point != 0)
      text +=
          "\x01"
          "FMPT " +
          std::to_string(orig.point) + "\r";
    if (dest.point != 0)
      text += "\x01TOPT " + std::to_string(dest.point) + "\r";
    text += Kludges(subfields);
    AppendBody(text, body);
    PacketWriter* w = outbox_.For(dest, error);
    if (w == nullptr) return false;
    PackedMessage m = Packed(header, subfields, orig, dest);
    if (header.attribute & attr::kPrivate)
      m.attribute |= packed_attribute::kPrivate;
    if (header.attribute & attr::kCrash)
      m.attribute |= packed_attribute::kCrash;
    m.text = std::move(text);
    if (!w->Add(m, error)) return false;
    Note(dest);
    sent_this_ = true;
    return true;
  }

  const BoardConfig& config_;
  const AreaConfig& area_;
  Outbox& outbox_;
  const std::vector<host::NetAddress>& akas_;
  const std::function<void(const std::string&)>& log_;
  const ScanOptions& options_;
  bool sent_this_ = false;
  std::vector<host::NetAddress> sent_to_;
  bool prepared_ = false;
  std::vector<host::NetAddress> links_;
  std::string echo_head_, echo_tail_;
  PackedMessage packed_;  // reused, buffers and all
};

}  // namespace

ScanResult Scan(const BoardConfig& config,
                const std::function<void(const std::string&)>& log,
                const ScanOptions& options) {
  ScanResult result;
  std::vector<host::NetAddress> akas;
  std::string error;
  if (!ReadAkas(config.dir + "AKA.PRO", akas, error)) {
    log("ftn scan: the board has no address of its own (" + error + ")");
    result.failed = true;
    return result;
  }
  if (!config.fidonet.configured) {
    log("ftn scan: board.ini sets up no FidoNet ([FidoNet] or [Link]); "
        "nothing is sent");
    return result;
  }
  Outbox outbox(config, akas);
  ProgressLine progress("areas scanned", config.areas.size());
  uint64_t areas_done = 0;
  for (const AreaConfig& area : config.areas) {
    progress.Show(++areas_done);
    const bool echo = area.kind == AreaKind::kEcho && !area.tag.empty() &&
                      !area.links.empty();
    if (!echo && area.kind != AreaKind::kNet) continue;
    AreaScan scan(config, area, outbox, akas, log, options);
    if (!scan.Run(result.exported)) result.failed = true;
  }
  return result;
}

}  // namespace nuvarion::board::ftn
