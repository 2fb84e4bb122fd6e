#include "board/messages/message_areas.h"

#include <cstdio>
#include <ctime>
#include <utility>

#include "board/messages/bad_mail.h"
#include "board/common/ftn_address.h"
#include "board/messages/jam/jam_format.h"
#include "board/messages/msgid_serial.h"
#include "platform/line_ends.h"
#include "platform/text_file.h"

namespace nuvarion::board {
namespace {

constexpr char kCharset[] = "CHRS: CP437 2";
constexpr char kSerialFile[] = "msgid.dat";

// The local time stamp JAM stores and the zone it lies in, "+HHMM"/"-HHMM".
void LocalStamp(uint32_t& stamp, std::string& tzutc) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&now, &tm);
  stamp = static_cast<uint32_t>(now + tm.tm_gmtoff);
  long off = tm.tm_gmtoff / 60;
  const char sign = off < 0 ? '-' : '+';
  if (off < 0) off = -off;
  const int hours = static_cast<int>(off / 60 % 100);
  const int minutes = static_cast<int>(off % 60);
  char buf[8];
  std::snprintf(buf, sizeof buf, "%c%02d%02d", sign, hours, minutes);
  tzutc = buf;
}

// The body as JAM keeps it: CR line ends. A line that would start with the
// kludge byte 0x01 gets '@' instead, so text from a caller can never pose
// as a control line of the message.
std::string JamText(const std::string& body) {
  std::string text;
  text.reserve(body.size());
  bool line_start = true;
  for (char c : body) {
    if (c == '\n') c = '\r';
    if (line_start && c == '\x01') c = '@';
    text += c;
    line_start = c == '\r';
  }
  return text;
}

// A DOS text file for the bad-mail folder, holding everything needed to
// post the message again by hand.
std::string BadMailText(const std::string& header, const std::string& body) {
  return platform::CrLfLineEnds(header + "\n" + body);
}

jam::Subfield Field(uint16_t id, std::string_view data) {
  size_t limit = jam::SubfieldLimit(id);
  if (limit != 0 && data.size() > limit) data = data.substr(0, limit);
  return jam::Subfield{id, std::string(data)};
}

uint32_t KindAttribute(AreaKind kind) {
  switch (kind) {
    case AreaKind::kLocal: return jam::attribute::kTypeLocal;
    case AreaKind::kEcho: return jam::attribute::kTypeEcho;
    case AreaKind::kNet: return jam::attribute::kTypeNet;
  }
  return 0;
}

}  // namespace

struct MessageAreas::Draft {
  std::string_view from, to, subject;
  int area = 0;
  bool netmail = false;
  bool is_private = false;
  host::NetAddress dest;
  const std::string* work_dir = nullptr;
};

MessageAreas::MessageAreas(const BoardConfig& config,
                           std::function<void(const std::string&)> log)
    : config_(config), log_(std::move(log)) {
  append_options_.lock_wait = std::chrono::seconds(config_.lock_wait_seconds);
}

void MessageAreas::set_append_options(const jam::AppendOptions& o) {
  append_options_ = o;
}

void MessageAreas::set_wait_interrupted(std::function<bool()> interrupted) {
  append_options_.interrupted = std::move(interrupted);
}

int MessageAreas::Find(int area) {
  const AreaConfig* a = config_.FindArea(area);
  if (a == nullptr) return 0;
  std::string error;
  if (!jam::CanOpenOrCreate(a->base, error)) {
    log_("Message area " + std::to_string(area) + " (" + a->name +
         ") cannot be used: " + error);
    return 0;
  }
  return 1;
}

long MessageAreas::PostMessage(std::string_view from, std::string_view to,
                               std::string_view subject, int area, int flag,
                               const std::string& work_dir) {
  Draft d;
  d.from = from;
  d.to = to;
  d.subject = subject;
  d.area = area;
  d.is_private = flag == 1;
  d.work_dir = &work_dir;
  return Post(d);
}

long MessageAreas::PostNetmail(std::string_view from, std::string_view to,
                               std::string_view subject, int area,
                               const host::NetAddress& dest,
                               const std::string& work_dir) {
  Draft d;
  d.from = from;
  d.to = to;
  d.subject = subject;
  d.area = area;
  d.netmail = true;
  d.dest = dest;
  d.work_dir = &work_dir;
  return Post(d);
}

long MessageAreas::Post(const Draft& d) {
  const std::string what = std::string(d.netmail ? "Netmail" : "Message") +
                           " to area " + std::to_string(d.area);
  const std::string msgtmp = *d.work_dir + "MSGTMP";
  platform::TextFile file;
  if (!file.Open(msgtmp, platform::TextFile::Mode::kRead)) {
    log_(what + " not posted: cannot read " + msgtmp);
    return -1;
  }
  std::string body;
  for (int c; (c = file.GetChar()) != EOF;) body += static_cast<char>(c);
  file.Close();

  std::string reason;
  long number = Store(d, body, reason);
  if (number >= 0) return number;

  std::string header = "Area: " + std::to_string(d.area) + "\n" +
                       "From: " + std::string(d.from) + "\n" +
                       "To: " + std::string(d.to) + "\n" +
                       "Subject: " + std::string(d.subject) + "\n";
  if (d.netmail) header += "Netmail to: " + FormatNetAddress(d.dest) + "\n";
  header += "Not posted: " + reason + "\n";
  std::string kept, error;
  if (KeepBadMail(config_.bad_dir, BadMailText(header, body), kept, error)) {
    ++kept_;
    log_(what + " failed: " + reason + "; the message is kept in " + kept);
  } else {
    log_(what + " failed: " + reason + "; it could not be kept either (" +
         error + "), its body is still in " + msgtmp);
  }
  return -1;
}

long MessageAreas::Store(const Draft& d, const std::string& body,
                         std::string& reason) {
  const AreaConfig* area = config_.FindArea(d.area);
  if (area == nullptr) {
    reason = "there is no such area in board.ini";
    return -1;
  }
  if (d.netmail && area->kind != AreaKind::kNet) {
    reason = "area " + std::to_string(d.area) + " (" + area->name + ") is " +
             (area->kind == AreaKind::kEcho ? "an echo" : "a local") +
             " area; netmail goes to a net area";
    return -1;
  }
  if (!d.netmail && area->kind == AreaKind::kNet) {
    reason = "area " + std::to_string(d.area) + " (" + area->name +
             ") is a net area; it takes netmail only";
    return -1;
  }

  host::NetAddress own;
  std::string aka_error;
  const bool have_own = ReadFirstAka(config_.dir + "AKA.PRO", own, aka_error);
  if (!have_own && area->kind != AreaKind::kLocal) {
    reason = "the board has no address of its own (" + aka_error + ")";
    return -1;
  }
  uint32_t serial = 0;
  const platform::LockWait wait{append_options_.lock_wait,
                                append_options_.interrupted};
  if (!NextMsgIdSerial(config_.dir + kSerialFile, serial, reason, wait)) return -1;
  char serial_hex[9];
  std::snprintf(serial_hex, sizeof serial_hex, "%08x", serial);
  // A board without a network address still needs MSGIDs unique to it.
  const std::string origin = have_own ? FormatNetAddress(own) : "nuvarion";

  jam::Message m;
  std::string tzutc;
  LocalStamp(m.header.date_written, tzutc);
  m.header.attribute = jam::attribute::kLocal | KindAttribute(area->kind);
  if (d.is_private) m.header.attribute |= jam::attribute::kPrivate;
  if (have_own) m.subfields.push_back(Field(jam::subfield::kOAddress, origin));
  if (d.netmail) {
    m.subfields.push_back(
        Field(jam::subfield::kDAddress, FormatNetAddress(d.dest)));
  }
  m.subfields.push_back(Field(jam::subfield::kSenderName, d.from));
  m.subfields.push_back(Field(jam::subfield::kReceiverName, d.to));
  m.subfields.push_back(Field(jam::subfield::kSubject, d.subject));
  m.subfields.push_back(
      Field(jam::subfield::kMsgId, origin + " " + serial_hex));
  m.subfields.push_back(Field(jam::subfield::kFtsKludge, kCharset));
  m.subfields.push_back(Field(jam::subfield::kTzUtcInfo, tzutc));
  m.text = JamText(body);

  uint32_t number = 0;
  if (!jam::AppendMessage(area->base, m, number, reason, append_options_))
    return -1;
  return static_cast<long>(number);
}

}  // namespace nuvarion::board
