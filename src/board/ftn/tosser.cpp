#include "board/ftn/tosser.h"

#include <fcntl.h>
#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>

#include "board/common/ftn_address.h"
#include "board/common/progress_line.h"
#include "board/ftn/dupe_ring.h"
#include "board/ftn/message_text.h"
#include "board/ftn/outbox.h"
#include "board/ftn/packet_reader.h"
#include "board/ftn/packet_writer.h"
#include "board/messages/jam/locked_base.h"
#include "platform/env.h"
#include "platform/file.h"
#include "platform/file_names.h"

namespace nuvarion::board::ftn {
namespace {

namespace sf = jam::subfield;
namespace attr = jam::attribute;

constexpr char kDupeFile[] = "ftndupes.dat";
constexpr char kTossLock[] = "ftntoss.lck";

uint32_t LocalNow() {
  platform::Env& env = platform::CurrentEnv();
  const std::time_t now = env.NowSeconds();
  std::tm tm{};
  env.LocalTime(now, tm);
  return static_cast<uint32_t>(now + tm.tm_gmtoff);
}

bool EndsWithPkt(const std::string& name) {
  return name.size() > 4 && name[0] != '.' &&
         ::strcasecmp(name.c_str() + name.size() - 4, ".pkt") == 0;
}

// What one packed message is, once its text is split.
struct Parsed {
  SplitText split;
  bool netmail = false;
  host::NetAddress orig, dest;
  const AreaConfig* area = nullptr;
  std::string msgid;
};

// The value of a kludge "NAME: value" or "NAME value"; nullopt for another.
std::optional<std::string_view> KludgeValue(std::string_view kludge,
                                            std::string_view name) {
  if (!kludge.starts_with(name)) return std::nullopt;
  kludge.remove_prefix(name.size());
  if (!kludge.empty() && kludge.front() == ':') kludge.remove_prefix(1);
  if (kludge.empty() || kludge.front() != ' ') return std::nullopt;
  while (!kludge.empty() && kludge.front() == ' ') kludge.remove_prefix(1);
  return kludge;
}

std::string_view FirstWord(std::string_view s) {
  return s.substr(0, std::min(s.find(' '), s.size()));
}

// A name in the bad-packet folder not taken yet: NAME, then NAME.1, ...
std::string FreeName(const std::string& dir, const std::string& name) {
  std::string path = dir + name;
  for (int i = 1; platform::Exists(path); ++i)
    path = dir + name + "." + std::to_string(i);
  return path;
}

class PacketToss {
 public:
  PacketToss(const BoardConfig& config,
             const std::vector<host::NetAddress>& akas, DupeRing& dupes,
             const std::function<void(const std::string&)>& log,
             const TossOptions& options, TossResult& result)
      : config_(config),
        akas_(akas),
        dupes_(dupes),
        log_(log),
        options_(options),
        result_(result) {}

  void Run(const std::string& name) {
    path_ = config_.fidonet.inbound + name;
    name_ = name;
    shown_ = "ftn toss: " + Shown(path_);
    PacketReader reader;
    std::string why;
    if (!reader.Open(path_, why) || !CheckHeader(reader.header(), why)) {
      KeepBad(why);
      return;
    }
    // One pass: nothing reaches a file before the whole packet is read, so
    // a packet found bad midway is dropped whole (every writer undone).
    switch (Store(reader, why)) {
      case Stored::kAll:
        break;
      case Stored::kBadPacket:
        Abandon();
        KeepBad(why);
        return;
      case Stored::kFailed:
        Abandon();
        log_(shown_ + ": " + why +
             "; nothing of it is stored, it stays in the inbound");
        result_.failed = true;
        return;
    }
    platform::FileError e;
    if (!platform::RemoveFile(path_, e)) {
      log_(shown_ + ": tossed, but " + e.text);
      result_.failed = true;
    }
    ++result_.packets;
  }

 private:
  std::string Shown(const std::string& path) const {
    return path.starts_with(config_.dir) ? path.substr(config_.dir.size())
                                         : path;
  }

  bool IsOwn(const host::NetAddress& a) const {
    for (const host::NetAddress& own : akas_) {
      if (own == a) return true;
    }
    return false;
  }

  // Is the packet one to toss: for the board, from a link, with its
  // password?
  bool CheckHeader(const PacketHeader& h, std::string& why) {
    host::NetAddress dest = h.dest;
    if (!h.type2plus) dest.point = 0;
    bool for_us = IsOwn(dest);
    // A plain Type-2 header may leave the zone out.
    for (const host::NetAddress& own : akas_) {
      if (dest.zone == 0 && own.net == dest.net && own.node == dest.node)
        for_us = true;
    }
    if (!for_us) {
      why = "it is addressed to " + FormatNetAddress(h.dest) +
            ", which is none of the board's addresses";
      return false;
    }
    link_ = config_.fidonet.FindLink(h.orig);
    // A plain Type-2 header may leave the zone out: the link by net/node.
    for (const LinkConfig& l : config_.fidonet.links) {
      if (link_ == nullptr && h.orig.zone == 0 && l.address.net == h.orig.net &&
          l.address.node == h.orig.node && l.address.point == h.orig.point)
        link_ = &l;
    }
    if (link_ == nullptr) {
      why = "it is from " + FormatNetAddress(h.orig) + ", which is no link";
      return false;
    }
    if (::strcasecmp(h.password.c_str(), link_->packet_password.c_str()) != 0) {
      why = "it is from " + FormatNetAddress(h.orig) +
            " with the wrong packet password";
      return false;
    }
    header_ = h;
    header_.orig = link_->address;
    return true;
  }

  // Every writer of the packet undone: bases cut back, packets put back,
  // the dupes it added forgotten.
  void Abandon() {
    bases_.clear();
    outbox_.reset();
    bad_.reset();
    std::string ignored;
    dupes_.Reload(ignored);
  }

  void KeepBad(const std::string& why) {
    result_.failed = true;
    platform::FileError e;
    if (!platform::MakeDirectory(config_.fidonet.bad_packets.substr(
                                     0, config_.fidonet.bad_packets.size() - 1), e)) {
      log_(shown_ + ": " + why + "; it stays in the inbound (" + e.text + ")");
      return;
    }
    const std::string to = FreeName(config_.fidonet.bad_packets, name_);
    if (!platform::RenameFile(path_, to, e)) {
      log_(shown_ + ": " + why + "; it stays in the inbound (" + e.text + ")");
      return;
    }
    log_(shown_ + ": " + why + "; nothing of it is stored, it is kept as " +
         Shown(to));
  }

  const AreaConfig* AreaOfTag(std::string_view tag) const {
    for (const AreaConfig& a : config_.areas) {
      if (a.kind == AreaKind::kEcho && !a.tag.empty() &&
          a.tag.size() == tag.size() &&
          ::strncasecmp(a.tag.data(), tag.data(), tag.size()) == 0)
        return &a;
    }
    return nullptr;
  }

  const AreaConfig* NetArea() const {
    for (const AreaConfig& a : config_.areas) {
      if (a.kind == AreaKind::kNet) return &a;
    }
    return nullptr;
  }

  // Where the message goes; "" with `area` set, or why it cannot be placed.
  std::string Place(const PackedMessage& m, Parsed& p) {
    Split(m.text, p.split);
    p.netmail = p.split.area.empty();
    p.msgid.clear();
    p.area = nullptr;
    p.orig = p.dest = host::NetAddress{};
    for (const std::string& k : p.split.kludges) {
      if (auto v = KludgeValue(k, "MSGID")) p.msgid = std::string(*v);
    }
    const host::NetAddress from_packet{header_.orig.zone, m.orig_net,
                                       m.orig_node, 0};
    if (!p.netmail) {
      p.area = AreaOfTag(p.split.area);
      if (p.area == nullptr)
        return "a message for area " + p.split.area +
               ", which the board does not carry";
      if (std::find(p.area->links.begin(), p.area->links.end(), header_.orig) ==
          p.area->links.end()) {
        p.area = nullptr;
        return "a message for area " + p.split.area + ", which " +
               FormatNetAddress(header_.orig) + " is not linked to";
      }
      host::NetAddress a;
      if (auto origin = OriginAddress(p.split.body)) {
        p.orig = *origin;
      } else if (!p.msgid.empty() && ParseNetAddress(FirstWord(p.msgid), a)) {
        p.orig = a;
      } else {
        p.orig = from_packet;
      }
      return "";
    }
    p.orig = from_packet;
    p.dest = {header_.dest.zone, m.dest_net, m.dest_node, 0};
    for (const std::string& k : p.split.kludges) {
      if (auto v = KludgeValue(k, "INTL")) {
        host::NetAddress d, o;
        const std::string_view rest = *v;
        const size_t space = rest.find(' ');
        if (space != std::string_view::npos &&
            ParseNetAddress(rest.substr(0, space), d) &&
            ParseNetAddress(FirstWord(rest.substr(space + 1)), o)) {
          p.dest = {d.zone, d.net, d.node, p.dest.point};
          p.orig = {o.zone, o.net, o.node, p.orig.point};
        }
      } else if (auto fmpt = KludgeValue(k, "FMPT")) {
        p.orig.point =
            static_cast<uint16_t>(std::stoul("0" + std::string(*fmpt)));
      } else if (auto topt = KludgeValue(k, "TOPT")) {
        p.dest.point =
            static_cast<uint16_t>(std::stoul("0" + std::string(*topt)));
      }
    }
    if (!IsOwn(p.dest))
      return "netmail for " + FormatNetAddress(p.dest) +
             ", which is none of the board's addresses (the board routes no "
             "netmail)";
    p.area = NetArea();
    if (p.area == nullptr) return "netmail, but the board has no net area";
    return "";
  }

  // The JAM form of a message into `j`, whose strings are reused.
  void ToJam(const PackedMessage& m, const Parsed& p,
             const std::vector<NetNode>& seen_by,
             const std::vector<NetNode>& path, jam::Message& j) {
    j.header = jam::MessageHeader{};
    if (!ParseFtsDateTime(m.date_time, j.header.date_written))
      j.header.date_written = now_;
    j.header.date_received = now_;
    j.header.attribute = p.netmail ? attr::kTypeNet : attr::kTypeEcho;
    if (p.netmail && (m.attribute & packed_attribute::kPrivate))
      j.header.attribute |= attr::kPrivate;
    size_t n = 0;
    auto add = [&](uint16_t id, std::string_view data) {
      const size_t limit = jam::SubfieldLimit(id);
      if (limit != 0 && data.size() > limit) data = data.substr(0, limit);
      if (n == j.subfields.size()) j.subfields.emplace_back();
      j.subfields[n].id = id;
      j.subfields[n].data.assign(data.data(), data.size());
      ++n;
    };
    add(sf::kOAddress, FormatNetAddress(p.orig));
    if (p.netmail) add(sf::kDAddress, FormatNetAddress(p.dest));
    add(sf::kSenderName, m.from);
    add(sf::kReceiverName, m.to);
    add(sf::kSubject, m.subject);
    std::string_view tz;
    for (const std::string& k : p.split.kludges) {
      if (auto v = KludgeValue(k, "MSGID")) {
        add(sf::kMsgId, *v);
      } else if (auto r = KludgeValue(k, "REPLY")) {
        add(sf::kReplyId, *r);
      } else if (auto pid = KludgeValue(k, "PID")) {
        add(sf::kPid, *pid);
      } else if (auto t = KludgeValue(k, "TZUTC")) {
        tz = *t;
      } else if (KludgeValue(k, "INTL") || KludgeValue(k, "FMPT") ||
                 KludgeValue(k, "TOPT")) {
        // Their content is in the address subfields.
      } else {
        add(sf::kFtsKludge, k);
      }
    }
    // JAM's TZUTCINFO carries the sign FTS-4008 leaves out.
    if (!tz.empty()) {
      if (tz.front() == '-' || tz.front() == '+') {
        add(sf::kTzUtcInfo, tz);
      } else {
        add(sf::kTzUtcInfo, "+" + std::string(tz));
      }
    }
    for (const std::string& line : NetNodeLines(seen_by))
      add(sf::kSeenBy2D, line);
    for (const std::string& line : NetNodeLines(path)) add(sf::kPath2D, line);
    j.subfields.resize(n);
  }

  jam::LockedBase* BaseOf(const AreaConfig& area, std::string& error) {
    auto it = bases_.find(area.number);
    if (it != bases_.end()) return it->second.get();
    auto base = std::make_unique<jam::LockedBase>();
    const platform::LockWait wait{
        std::chrono::seconds(config_.lock_wait_seconds), {}};
    if (!base->Open(area.base, true, wait, error)) return nullptr;
    return bases_.emplace(area.number, std::move(base)).first->second.get();
  }

  // Sends the message on to the area's links that have not seen it.
  bool Forward(const PackedMessage& m, const Parsed& p,
               std::vector<NetNode>& seen_by, std::vector<NetNode>& path,
               Outbox& outbox, std::string& error) {
    const host::NetAddress& own = akas_.front();
    std::vector<host::NetAddress> targets;
    for (const host::NetAddress& l : p.area->links) {
      if (l == header_.orig || config_.fidonet.FindLink(l) == nullptr) continue;
      if (std::find(seen_by.begin(), seen_by.end(), NetNode{l.net, l.node}) !=
          seen_by.end())
        continue;
      targets.push_back(l);
    }
    seen_by.push_back({own.net, own.node});
    for (const host::NetAddress& t : targets)
      seen_by.push_back({t.net, t.node});
    std::sort(seen_by.begin(), seen_by.end());
    seen_by.erase(std::unique(seen_by.begin(), seen_by.end()), seen_by.end());
    if (path.empty() || path.back() != NetNode{own.net, own.node})
      path.push_back({own.net, own.node});
    if (targets.empty()) return true;
    std::string text = "AREA:" + p.split.area + "\r";
    for (const std::string& k : p.split.kludges) text += "\x01" + k + "\r";
    text += p.split.body;
    for (const std::string& line : NetNodeLines(seen_by))
      text += "SEEN-BY: " + line + "\r";
    for (const std::string& line : NetNodeLines(path))
      text += "\x01PATH: " + line + "\r";
    for (const host::NetAddress& t : targets) {
      PacketWriter* w = outbox.For(t, error);
      if (w == nullptr) return false;
      PackedMessage copy = m;
      const host::NetAddress& from = outbox.OwnAddressFor(t);
      copy.orig_net = from.net;
      copy.orig_node = from.node;
      copy.dest_net = t.net;
      copy.dest_node = t.node;
      copy.text = text;
      if (!w->Add(copy, error)) return false;
      ++forwarded_;
    }
    return true;
  }

  enum class Stored { kAll, kBadPacket, kFailed };

  Stored Store(PacketReader& reader, std::string& error) {
    now_ = LocalNow();
    outbox_ = std::make_unique<Outbox>(config_, akas_);
    std::string bad_path;
    std::map<std::string, size_t> unplaced;  // why, how many
    size_t stored = 0, dupes = 0;
    // Reused from message to message: their buffers keep their size.
    PackedMessage m;
    Parsed p;
    jam::Message j;
    std::string dupe_text;
    for (;;) {
      const PacketReader::Next next = reader.Read(m, error);
      if (next == PacketReader::Next::kEnd) break;
      if (next == PacketReader::Next::kBad) return Stored::kBadPacket;
      const std::string why = Place(m, p);
      if (!why.empty()) {
        if (!bad_) {
          const std::string& dir = config_.fidonet.bad_packets;
          bad_path = FreeName(dir, name_);
          platform::FileError e;
          if (!platform::MakeDirectory(dir.substr(0, dir.size() - 1), e)) {
            error = e.text;
            return Stored::kFailed;
          }
          bad_ = std::make_unique<PacketWriter>();
          if (!bad_->Open(bad_path, header_, error)) return Stored::kFailed;
        }
        if (!bad_->Add(m, error)) return Stored::kFailed;
        ++unplaced[why];
        continue;
      }
      std::string_view id = p.msgid;
      if (id.empty()) {
        dupe_text =
            m.from + "\x01" + m.to + "\x01" + m.subject + "\x01" + m.date_time;
        id = dupe_text;
      }
      const uint64_t key =
          DupeKey(p.netmail ? std::string_view("NETMAIL") : p.split.area, id);
      if (dupes_.Contains(key)) {
        ++dupes;
        continue;
      }
      dupes_.Add(key);
      std::vector<NetNode>& seen_by = p.split.seen_by;
      std::vector<NetNode>& path = p.split.path;
      if (!p.netmail && !Forward(m, p, seen_by, path, *outbox_, error))
        return Stored::kFailed;
      jam::LockedBase* base = BaseOf(*p.area, error);
      ToJam(m, p, seen_by, path, j);
      uint32_t number = 0;
      if (base == nullptr || !base->Append(j, p.split.body, number, error))
        return Stored::kFailed;
      ++stored;
    }
    // Forwarded copies first, then the bases, then the dupes: a failure
    // between them sends again or stores again what the dupe check of the
    // next board (or of the next toss here) then drops.
    if (!outbox_->FinishAll(error)) return Stored::kFailed;
    for (auto& [number, base] : bases_) {
      if (!base->Commit(options_.sync, error)) return Stored::kFailed;
    }
    bases_.clear();
    if (!dupes_.Save(options_.sync, error)) {
      log_(shown_ + ": stored, but the dupe ring could not be saved: " + error);
      result_.failed = true;
    }
    if (bad_ && !bad_->Finish(error)) {
      log_(shown_ + ": stored, but " + error);
      result_.failed = true;
    }
    bad_.reset();
    for (const auto& [why, count] : unplaced) {
      result_.failed = true;
      log_(shown_ + ": " +
           (count == 1 ? why : std::to_string(count) + " times " + why) +
           "; kept in " + Shown(bad_path));
    }
    result_.stored += stored;
    result_.dupes += dupes;
    result_.forwarded += forwarded_;
    log_(shown_ + ": " + std::to_string(stored) +
         (stored == 1 ? " message" : " messages") + " stored" +
         (dupes ? ", " + std::to_string(dupes) +
                      (dupes == 1 ? " dupe" : " dupes") + " dropped"
                : "") +
         (forwarded_ ? ", " + std::to_string(forwarded_) + " copies sent on"
                     : ""));
    return Stored::kAll;
  }

  const BoardConfig& config_;
  const std::vector<host::NetAddress>& akas_;
  DupeRing& dupes_;
  const std::function<void(const std::string&)>& log_;
  const TossOptions& options_;
  TossResult& result_;
  std::string path_, name_, shown_;
  const LinkConfig* link_ = nullptr;
  PacketHeader header_;
  uint32_t now_ = 0;
  size_t forwarded_ = 0;
  std::map<int, std::unique_ptr<jam::LockedBase>> bases_;
  std::unique_ptr<Outbox> outbox_;
  std::unique_ptr<PacketWriter> bad_;
};

}  // namespace

TossResult Toss(const BoardConfig& config,
                const std::function<void(const std::string&)>& log,
                const TossOptions& options) {
  TossResult result;
  if (!config.fidonet.configured) {
    log("ftn toss: board.ini sets up no FidoNet ([FidoNet] or [Link]); "
        "nothing is tossed");
    return result;
  }
  std::vector<host::NetAddress> akas;
  std::string error;
  if (!ReadAkas(config.dir + "AKA.PRO", akas, error)) {
    log("ftn toss: the board has no address of its own (" + error + ")");
    result.failed = true;
    return result;
  }
  // One toss at a time: the dupe ring is read and written whole.
  platform::FileError e;
  platform::File lock =
      platform::OpenForUpdate(config.dir + kTossLock, O_CREAT, e);
  if (!lock.is_open() ||
      platform::LockWithin(lock, platform::LockKind::kExclusive,
                           platform::kWholeFile,
                           std::chrono::seconds(config.lock_wait_seconds),
                           e) != platform::LockResult::kLocked) {
    log("ftn toss: " + e.text);
    result.failed = true;
    return result;
  }
  DupeRing dupes;
  if (!dupes.Load(config.dir + kDupeFile, error)) {
    log("ftn toss: " + error);
    result.failed = true;
    return result;
  }
  std::vector<std::string> names;
  const std::string inbound =
      config.fidonet.inbound.substr(0, config.fidonet.inbound.size() - 1);
  if (platform::CurrentEnv().List(inbound, names) != 0) {
    if (errno == ENOENT) return result;  // nothing has come in yet
    log("ftn toss: cannot read the inbound " + inbound);
    result.failed = true;
    return result;
  }
  std::sort(names.begin(), names.end());
  ProgressLine progress(
      "packets tossed",
      static_cast<uint64_t>(
          std::count_if(names.begin(), names.end(),
                        [](const std::string& n) { return EndsWithPkt(n); })));
  uint64_t packets_done = 0;
  for (const std::string& name : names) {
    if (!EndsWithPkt(name)) continue;
    progress.Show(++packets_done);
    if (!platform::IsRegularFile(config.fidonet.inbound + name)) continue;
    PacketToss(config, akas, dupes, log, options, result).Run(name);
  }
  return result;
}

}  // namespace nuvarion::board::ftn
