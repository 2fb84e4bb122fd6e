#include "board/ftn/tosser.h"

#include <fcntl.h>
#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>

#include "board/common/ftn_address.h"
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

jam::Subfield Field(uint16_t id, std::string_view data) {
  const size_t limit = jam::SubfieldLimit(id);
  if (limit != 0 && data.size() > limit) data = data.substr(0, limit);
  return jam::Subfield{id, std::string(data)};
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
    std::string why;
    if (!Check(why)) {
      KeepBad(why);
      return;
    }
    if (!Store()) {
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

  // The whole packet read once: is it one to toss?
  bool Check(std::string& why) {
    PacketReader reader;
    if (!reader.Open(path_, why)) return false;
    const PacketHeader& h = reader.header();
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
    PackedMessage m;
    for (;;) {
      switch (reader.Read(m, why)) {
        case PacketReader::Next::kEnd:
          return true;
        case PacketReader::Next::kBad:
          return false;
        case PacketReader::Next::kMessage:
          break;
      }
    }
  }

  void KeepBad(const std::string& why) {
    result_.failed = true;
    platform::FileError e;
    if (!platform::MakeDirectory(config_.fidonet.bad_packets.substr(
                                     0, config_.fidonet.bad_packets.size() - 1),
                                 0755, e)) {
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
    p.split = Split(m.text);
    p.netmail = p.split.area.empty();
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

  jam::Message ToJam(const PackedMessage& m, const Parsed& p,
                     const std::vector<NetNode>& seen_by,
                     const std::vector<NetNode>& path) {
    jam::Message j;
    if (!ParseFtsDateTime(m.date_time, j.header.date_written))
      j.header.date_written = now_;
    j.header.date_received = now_;
    j.header.attribute = p.netmail ? attr::kTypeNet : attr::kTypeEcho;
    if (p.netmail && (m.attribute & packed_attribute::kPrivate))
      j.header.attribute |= attr::kPrivate;
    j.subfields.push_back(Field(sf::kOAddress, FormatNetAddress(p.orig)));
    if (p.netmail)
      j.subfields.push_back(Field(sf::kDAddress, FormatNetAddress(p.dest)));
    j.subfields.push_back(Field(sf::kSenderName, m.from));
    j.subfields.push_back(Field(sf::kReceiverName, m.to));
    j.subfields.push_back(Field(sf::kSubject, m.subject));
    std::string tz;
    for (const std::string& k : p.split.kludges) {
      if (auto v = KludgeValue(k, "MSGID")) {
        j.subfields.push_back(Field(sf::kMsgId, *v));
      } else if (auto r = KludgeValue(k, "REPLY")) {
        j.subfields.push_back(Field(sf::kReplyId, *r));
      } else if (auto pid = KludgeValue(k, "PID")) {
        j.subfields.push_back(Field(sf::kPid, *pid));
      } else if (auto t = KludgeValue(k, "TZUTC")) {
        tz = std::string(*t);
        if (!tz.empty() && tz.front() != '-' && tz.front() != '+')
          tz.insert(0, "+");
      } else if (KludgeValue(k, "INTL") || KludgeValue(k, "FMPT") ||
                 KludgeValue(k, "TOPT")) {
        // Their content is in the address subfields.
      } else {
        j.subfields.push_back(Field(sf::kFtsKludge, k));
      }
    }
    if (!tz.empty()) j.subfields.push_back(Field(sf::kTzUtcInfo, tz));
    for (const std::string& line : NetNodeLines(seen_by))
      j.subfields.push_back({sf::kSeenBy2D, line});
    for (const std::string& line : NetNodeLines(path))
      j.subfields.push_back({sf::kPath2D, line});
    j.text = p.split.body;
    return j;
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

  bool Store() {
    now_ = LocalNow();
    PacketReader reader;
    std::string error;
    if (!reader.Open(path_, error)) {
      log_(shown_ + ": " + error + "; it stays in the inbound");
      return false;
    }
    Outbox outbox(config_, akas_);
    std::unique_ptr<PacketWriter> bad;
    std::string bad_path;
    std::map<std::string, size_t> unplaced;  // why, how many
    std::vector<uint64_t> added;
    size_t stored = 0, dupes = 0;
    PackedMessage m;
    auto fail = [&](const std::string& text) {
      log_(shown_ + ": " + text +
           "; nothing of it is stored, it stays in "
           "the inbound");
      return false;
    };
    while (reader.Read(m, error) == PacketReader::Next::kMessage) {
      Parsed p;
      const std::string why = Place(m, p);
      if (!why.empty()) {
        if (!bad) {
          bad = std::make_unique<PacketWriter>();
          platform::FileError e;
          const std::string& dir = config_.fidonet.bad_packets;
          bad_path = FreeName(dir, name_);
          if (!platform::MakeDirectory(dir.substr(0, dir.size() - 1), 0755, e))
            return fail(e.text);
          if (!bad->Open(bad_path, header_, error)) return fail(error);
        }
        if (!bad->Add(m, error)) return fail(error);
        ++unplaced[why];
        continue;
      }
      const uint64_t key =
          DupeKey(p.netmail ? std::string_view("NETMAIL") : p.split.area,
                  p.msgid.empty() ? m.from + "\x01" + m.to + "\x01" +
                                        m.subject + "\x01" + m.date_time
                                  : p.msgid);
      if (dupes_.Contains(key)) {
        ++dupes;
        continue;
      }
      dupes_.Add(key);
      added.push_back(key);
      std::vector<NetNode> seen_by = p.split.seen_by, path = p.split.path;
      if (!p.netmail && !Forward(m, p, seen_by, path, outbox, error))
        return fail(error);
      jam::LockedBase* base = BaseOf(*p.area, error);
      uint32_t number = 0;
      if (base == nullptr ||
          !base->Append(ToJam(m, p, seen_by, path), number, error))
        return fail(error);
      ++stored;
    }
    // Forwarded copies first, then the bases, then the dupes: a failure
    // between them sends again or stores again what the dupe check of the
    // next board (or of the next toss here) then drops.
    if (!outbox.FinishAll(error)) return fail(error);
    for (auto& [number, base] : bases_) {
      if (!base->Commit(options_.sync, error)) return fail(error);
    }
    if (!dupes_.Save(options_.sync, error)) {
      log_(shown_ + ": stored, but the dupe ring could not be saved: " + error);
      result_.failed = true;
    }
    if (bad && !bad->Finish(error)) return fail(error);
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
    return true;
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
  for (const std::string& name : names) {
    if (!EndsWithPkt(name) ||
        !platform::IsRegularFile(config.fidonet.inbound + name))
      continue;
    PacketToss(config, akas, dupes, log, options, result).Run(name);
  }
  return result;
}

}  // namespace nuvarion::board::ftn
