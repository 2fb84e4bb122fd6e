#include "board/messages/message_areas.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <utility>

#include "board/common/byte_scan.h"
#include "board/common/ftn_address.h"
#include "board/messages/bad_mail.h"
#include "board/messages/echo_lines.h"
#include "board/messages/jam/jam_format.h"
#include "board/messages/msgid_serial.h"
#include "platform/env.h"
#include "platform/line_ends.h"
#include "platform/text_file.h"
#include "platform/time_format.h"

namespace nuvarion::board {
namespace {

constexpr char kCharset[] = "CHRS: CP437 2";
constexpr char kSerialFile[] = "msgid.dat";
constexpr std::string_view kReportSubject = "New User";

// The local time stamp JAM stores and the zone it lies in, "+HHMM"/"-HHMM".
void LocalStamp(uint32_t& stamp, std::string& tzutc) {
  const std::time_t now = platform::CurrentEnv().NowSeconds();
  stamp = platform::LocalStampOf(now);
  tzutc = platform::ZoneOffsetOf(now);
}

// MSGTMP as JAM keeps a text, in blocks: read as a DOS text file (CR LF
// lines, a Ctrl-Z ends it), stored with CR line ends. A line that would
// start with the kludge byte 0x01 gets '@' instead, so text from a caller
// can never pose as a control line of the message.
class MsgTmpText : public jam::TextSource {
 public:
  bool Open(const std::string& path) {
    if (!file_.Open(path, platform::TextFile::Mode::kRead)) return false;
    head_.resize(kHeadSize);
    size_t filled = 0;
    while (filled < kHeadSize) {
      const size_t got = Next(head_.data() + filled, kHeadSize - filled);
      if (got == 0) break;
      filled += got;
    }
    head_.resize(filled);
    return true;
  }

  // The first bytes of the text (a few KiB at most), as they will be stored.
  std::string_view head() const { return head_; }

  long Read(char* buffer, size_t size, std::string&) override {
    if (given_ < head_.size()) {
      const size_t n = std::min(size, head_.size() - given_);
      std::memcpy(buffer, head_.data() + given_, n);
      given_ += n;
      return static_cast<long>(n);
    }
    return static_cast<long>(Next(buffer, size));
  }

 private:
  static constexpr size_t kHeadSize = 4096;

  // The text's next bytes as stored, at least one unless it has ended.
  size_t Next(char* buffer, size_t size) {
    while (!ended_) {
      size_t n = file_.ReadUnfolded(buffer, size);
      if (n == 0) break;
      if (const void* z = std::memchr(buffer, platform::kCtrlZ, n)) {
        n = static_cast<size_t>(static_cast<const char*>(z) - buffer);
        ended_ = true;
      }
      n = Convert(buffer, n);
      if (n > 0) return n;
    }
    ended_ = true;
    return 0;
  }

  // In place, in one pass: CR LF, a lone CR and a lone LF each end a line
  // with CR, and a line's kludge byte becomes '@'. Returns the bytes kept.
  size_t Convert(char* text, size_t size) {
    size_t out = 0;
    for (size_t i = 0; i < size;) {
      const char c = text[i];
      if (c == '\n' && after_cr_) {  // the LF of CR LF
        after_cr_ = false;
        ++i;
        continue;
      }
      if (c == '\r' || c == '\n') {
        text[out++] = '\r';
        after_cr_ = c == '\r';
        line_start_ = true;
        ++i;
        continue;
      }
      if (line_start_ && c == '\x01') text[i] = '@';
      after_cr_ = false;
      line_start_ = false;
      const size_t end = FindEither(text, i + 1, size, '\r', '\n');
      if (out != i) std::memmove(text + out, text + i, end - i);
      out += end - i;
      i = end;
    }
    return out;
  }

  platform::TextFile file_;
  std::string head_;
  size_t given_ = 0;
  bool line_start_ = true;
  bool after_cr_ = false;
  bool ended_ = false;
};

// A text and then the lines an echo post ends with (echo_lines.h), on a
// line of their own.
class WithTail : public jam::TextSource {
 public:
  WithTail(jam::TextSource& text, std::string tail) : text_(text), tail_("\r") {
    tail_ += tail;  // the CR is left out after a text that ends a line
  }

  long Read(char* buffer, size_t size, std::string& error) override {
    if (!text_done_) {
      const long n = text_.Read(buffer, size, error);
      if (n != 0) {
        if (n > 0) last_ = buffer[n - 1];
        return n;
      }
      text_done_ = true;
      if (last_ == '\r' || last_ == '\0') given_ = 1;
    }
    const size_t n = std::min(size, tail_.size() - given_);
    std::memcpy(buffer, tail_.data() + given_, n);
    given_ += n;
    return static_cast<long>(n);
  }

 private:
  jam::TextSource& text_;
  std::string tail_;
  bool text_done_ = false;
  char last_ = '\0';
  size_t given_ = 0;
};

// The whole of MSGTMP as text-mode lines, for the bad-mail folder.
std::string ReadBody(const std::string& path) {
  platform::TextFile file;
  std::string body;
  if (!file.Open(path, platform::TextFile::Mode::kRead)) return body;
  char block[64 * 1024];
  for (size_t n; (n = file.Read(block, sizeof block)) > 0;)
    body.append(block, n);
  return body;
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
    case AreaKind::kLocal:
      return jam::attribute::kTypeLocal;
    case AreaKind::kEcho:
      return jam::attribute::kTypeEcho;
    case AreaKind::kNet:
      return jam::attribute::kTypeNet;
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

std::string ReportAbout(std::string_view text) {
  constexpr std::string_view kOpening = " > NewUser information about ";
  while (!text.empty()) {
    const size_t end = text.find('\r');
    if (end == std::string_view::npos) return "";  // the line may go on
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    if (line.find_first_not_of(' ') == std::string_view::npos) continue;
    if (line.substr(0, kOpening.size()) != kOpening) return "";
    return std::string(line.substr(kOpening.size()));
  }
  return "";
}

std::optional<std::string_view> AboutKludge(
    const std::vector<jam::SubfieldView>& subfields) {
  for (const jam::SubfieldView& s : subfields) {
    if (s.id == jam::subfield::kFtsKludge && s.data.starts_with(kAboutKludge))
      return s.data.substr(kAboutKludge.size());
  }
  return std::nullopt;
}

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
  MsgTmpText text;
  if (!text.Open(msgtmp)) {
    log_(what + " not posted: cannot read " + msgtmp);
    return -1;
  }

  std::string reason;
  long number = Store(d, text, text.head(), reason);
  if (number >= 0) return number;

  // Only a post that failed holds its body in memory, read afresh.
  const std::string body = ReadBody(msgtmp);
  std::string header = kKeptPostArea + std::to_string(d.area) + "\n" +
                       "From: " + std::string(d.from) + "\n" +
                       "To: " + std::string(d.to) + "\n" + kKeptPostSubject +
                       std::string(d.subject) + "\n";
  if (d.netmail) header += "Netmail to: " + FormatNetAddress(d.dest) + "\n";
  header += kKeptPostReason + reason + "\n";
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

long MessageAreas::Store(const Draft& d, jam::TextSource& text,
                         std::string_view head, std::string& reason) {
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
  if (!NextMsgIdSerial(config_.dir + kSerialFile, serial, reason, wait))
    return -1;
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
  if (d.subject == kReportSubject) {
    // `msg list` shows whose report it is from the header alone.
    const std::string about = ReportAbout(head);
    if (!about.empty())
      m.subfields.push_back(
          Field(jam::subfield::kFtsKludge, std::string(kAboutKludge) + about));
  }

  uint32_t number = 0;
  if (area->kind == AreaKind::kEcho) {
    // A tosser at the far end takes the board's address from here.
    WithTail with_tail(text, TearAndOrigin(*area, own));
    if (!jam::AppendMessage(area->base, m, with_tail, number, reason,
                            append_options_))
      return -1;
    return static_cast<long>(number);
  }
  if (!jam::AppendMessage(area->base, m, text, number, reason, append_options_))
    return -1;
  return static_cast<long>(number);
}

}  // namespace nuvarion::board
