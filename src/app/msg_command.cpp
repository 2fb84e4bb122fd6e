#include "app/msg_command.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>

#include "app/subcommands.h"
#include "board/common/byte_scan.h"
#include "board/common/calendar.h"
#include "board/common/utf8.h"
#include "board/messages/jam/base_exists.h"
#include "board/messages/jam/jam_base.h"
#include "board/messages/message_areas.h"
#include "board/messages/message_text.h"

namespace nuvarion::app {
namespace {

namespace jam = board::jam;

// Cut or fill to `width` characters (UTF-8 code points).
std::string Column(const std::string& s, size_t width) {
  std::string out;
  size_t count = 0;
  for (size_t i = 0; i < s.size() && count < width; ++count) {
    const size_t start = i;
    board::NextUtf8(s, i);
    out.append(s, start, i - start);
  }
  out.append(width - count, ' ');
  return out;
}

std::string Field(const jam::Message& m, uint16_t id, board::Charset cs) {
  const std::string* s = m.Find(id);
  return s ? board::FieldToUtf8(*s, cs) : "";
}

const char* KludgeName(uint16_t id) {
  switch (id) {
    case jam::subfield::kMsgId:
      return "MSGID: ";
    case jam::subfield::kReplyId:
      return "REPLY: ";
    case jam::subfield::kPid:
      return "PID: ";
    case jam::subfield::kTzUtcInfo:
      return "TZUTC: ";
    case jam::subfield::kFtsKludge:
      return "";
    case jam::subfield::kSeenBy2D:
      return "SEEN-BY: ";
    case jam::subfield::kPath2D:
      return "PATH: ";
    default:
      return nullptr;
  }
}

}  // namespace

namespace {

// The listing is written through one buffer: a base of a million messages
// is a million lines. Lines are put straight into it, with room made once
// for the columns of fixed width.
class Lines {
 public:
  explicit Lines(std::FILE* out)
      : out_(out), buffer_(new char[kSize]), size_(kSize) {}
  ~Lines() { Flush(); }
  Lines(const Lines&) = delete;
  Lines& operator=(const Lines&) = delete;

  // Room for `n` more bytes, written at the pointer and then taken with
  // Put(end).
  char* Room(size_t n) {
    if (size_ - used_ < n) MakeRoom(n);
    return buffer_.get() + used_;
  }
  void Put(const char* end) {
    used_ = static_cast<size_t>(end - buffer_.get());
  }
  void Append(std::string_view s) {
    char* p = Room(s.size());
    std::memcpy(p, s.data(), s.size());
    used_ += s.size();
  }
  void LineDone() {
    if (used_ >= kFlushAt) Flush();
  }
  void Flush() {
    std::fwrite(buffer_.get(), 1, used_, out_);
    used_ = 0;
  }

 private:
  static constexpr size_t kFlushAt = 64 * 1024;
  static constexpr size_t kSize = 2 * kFlushAt;

  void MakeRoom(size_t n) {
    Flush();
    if (n > size_) {
      buffer_.reset(new char[n]);
      size_ = n;
    }
  }

  std::FILE* out_;
  std::unique_ptr<char[]> buffer_;
  size_t size_;
  size_t used_ = 0;
};

// Printable ASCII only (0x20 to 0x7E): nothing to decode or escape.
bool PlainAscii(std::string_view s) {
  return !board::AnyByte(s, board::kNotPrintableAscii);
}

// Copies `n` bytes (at most 24) without a call: a name is short.
void CopyShort(char* to, const char* from, size_t n) {
  if (n >= 8) {
    std::memcpy(to, from, 8);
    if (n > 16) std::memcpy(to + 8, from + 8, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else {
    for (size_t i = 0; i < n; ++i) to[i] = from[i];
  }
}

// The width of the From and To columns, in characters.
constexpr size_t kNameWidth = 20;

// A header field decoded, whole or cut or filled to a column of `width`
// characters. The last one decoded is kept: a column mostly repeats (one
// sysop, "New User").
class DecodedField {
 public:
  explicit DecodedField(size_t width = 0) : width_(width) {}
  const std::string& Of(std::string_view s, board::Charset cs) {
    if (!decoded_ || s != raw_ || cs != charset_) {
      raw_.assign(s.data(), s.size());
      charset_ = cs;
      if (width_ > 0) {
        text_ = Column(board::FieldToUtf8(s, cs), width_);
      } else {
        text_ = PlainAscii(s) ? std::string(s) : board::FieldToUtf8(s, cs);
      }
      decoded_ = true;
    }
    return text_;
  }

 private:
  size_t width_;
  bool decoded_ = false;
  std::string raw_;
  board::Charset charset_ = board::Charset::kCp437;
  std::string text_;
};

// The From and To columns.
class ColumnText {
 public:
  // Writes at `p`, which has room for kNameWidth bytes; returns the end, or
  // nullptr when the field needs more room (then call Decoded).
  char* Put(char* p, std::string_view s) {
    // Printable ASCII needs no decoding: each byte is one character, so
    // the bytes the column shows are all that need to be plain, and they
    // go straight into the line, with no copy kept (a base of many senders
    // changes the name every line).
    const size_t n = std::min(s.size(), kNameWidth);
    if (!PlainAscii(s.substr(0, n))) return nullptr;
    std::memset(p, ' ', kNameWidth);
    CopyShort(p, s.data(), n);
    return p + kNameWidth;
  }
  // The column of a field that is not plain ASCII.
  const std::string& Decoded(std::string_view s, board::Charset cs) {
    return decoded_.Of(s, cs);
  }

 private:
  DecodedField decoded_{kNameWidth};
};

// "YYYY-MM-DD HH:MM" of JAM stamps; the day is formatted once for all the
// messages of that day.
class StampText {
 public:
  static constexpr size_t kWidth = 16;
  // Writes kWidth bytes at `p`; returns the end.
  char* Put(char* p, uint32_t stamp) {
    const uint32_t day = stamp / 86400;
    if (day != day_) {
      day_ = day;
      const std::string date = board::FormatJamStamp(day * 86400, false);
      std::memcpy(date_, date.data(), sizeof date_);
    }
    const uint32_t minutes = stamp % 86400 / 60;
    std::memcpy(p, date_, sizeof date_);
    p += sizeof date_;
    *p++ = static_cast<char>('0' + minutes / 600);
    *p++ = static_cast<char>('0' + minutes / 60 % 10);
    *p++ = ':';
    *p++ = static_cast<char>('0' + minutes % 60 / 10);
    *p++ = static_cast<char>('0' + minutes % 10);
    return p;
  }

 private:
  uint32_t day_ = UINT32_MAX;
  char date_[11] = {};  // "YYYY-MM-DD "
};

// The character set a message's FTS kludges name, as board::MessageCharset
// finds it, kludge by kludge; the last CHRS kludge seen first in a message
// is kept, as messages of one area mostly carry the same.
class CharsetOf {
 public:
  // The set `kludge` names, if it is a CHRS kludge; `first` when it is the
  // message's first FTS kludge.
  std::optional<board::Charset> Of(std::string_view kludge, bool first) {
    if (first && known_ && kludge == kludge_) return charset_;
    const std::optional<board::Charset> cs = board::KludgeCharset(kludge);
    if (first) {
      known_ = cs.has_value();
      if (known_) {
        kludge_.assign(kludge.data(), kludge.size());
        charset_ = *cs;
      }
    }
    return cs;
  }

 private:
  bool known_ = false;
  std::string kludge_;
  board::Charset charset_ = board::Charset::kCp437;
};

// The subfields a line shows, picked in the one pass that decodes them:
// the first of each kind ("" when there is none).
class ListedFields {
 public:
  explicit ListedFields(CharsetOf& charsets) : charsets_(charsets) {}

  void Take(uint16_t id, std::string_view data) {
    switch (id) {
      case jam::subfield::kSenderName:
        First(kSender, sender, data);
        break;
      case jam::subfield::kReceiverName:
        First(kReceiver, receiver, data);
        break;
      case jam::subfield::kSubject:
        First(kSubject, subject, data);
        break;
      case jam::subfield::kFtsKludge:
        if (!charset_) charset_ = charsets_.Of(data, !(seen_ & kKludge));
        seen_ |= kKludge;
        if (!about && data.starts_with(board::kAboutKludge))
          about = data.substr(board::kAboutKludge.size());
        break;
      default:
        break;
    }
  }
  board::Charset charset() const {
    return charset_.value_or(board::Charset::kCp437);
  }

  std::string_view sender, receiver, subject;
  // The name a NUVARION-ABOUT kludge gives, as board::AboutKludge finds it.
  std::optional<std::string_view> about;

 private:
  enum : unsigned { kSender = 1, kReceiver = 2, kSubject = 4, kKludge = 8 };
  void First(unsigned bit, std::string_view& field, std::string_view data) {
    if (!(seen_ & bit)) field = data;
    seen_ |= bit;
  }

  CharsetOf& charsets_;
  unsigned seen_ = 0;
  std::optional<board::Charset> charset_;
};

// Message numbers right-aligned in six places (more when they have more
// digits). A listing's numbers mostly count up by one: the last one's digits
// are kept and counted up in place.
class NumberText {
 public:
  // Writes at `p`, which has room for 16 bytes; returns the end.
  char* Put(char* p, uint32_t number) {
    if (!(n_ > 0 && number == uint64_t{last_} + 1 && CountUp())) {
      const auto [end, ec] =
          std::to_chars(digits_, digits_ + sizeof digits_, number);
      n_ = static_cast<size_t>(end - digits_);
    }
    last_ = number;
    if (n_ < 6) {
      std::memset(p, ' ', 6 - n_);
      p += 6 - n_;
    }
    std::memcpy(p, digits_, sizeof digits_);  // the room there is
    return p + n_;
  }

 private:
  // Adds one to the digits; false when they are all nines.
  bool CountUp() {
    for (size_t i = n_; i-- > 0;) {
      if (digits_[i] != '9') {
        ++digits_[i];
        return true;
      }
      digits_[i] = '0';
    }
    return false;
  }

  uint32_t last_ = 0;
  size_t n_ = 0;
  char digits_[10] = {};
};

char* PutGap(char* p) {
  p[0] = ' ';
  p[1] = ' ';
  return p + 2;
}

constexpr std::string_view kReportSubject = "New User";
// Enough of a report's text for its first lines, in bases written before
// the board recorded the name in the header.
constexpr size_t kReportOpening = 512;
// The first line of an opening is mostly short: this much is read first,
// and the whole opening only when the first line that is not blank does not
// end within it. Each read is a system call; fewer bytes make it cheaper.
constexpr size_t kFirstRead = 128;

// True when `bytes` hold the first line that is not blank (not all spaces)
// whole, up to its CR: no more of the text can change what it says.
bool FirstLineWhole(std::string_view bytes) {
  const size_t start = bytes.find_first_not_of(" \r");
  return start != std::string_view::npos &&
         bytes.find('\r', start) != std::string_view::npos;
}

// The first kReportOpening bytes of a text as ReadText gives them, or as
// many of them as its first line needs.
bool ReadOpening(jam::BaseReader& reader, const jam::MessageHeader& header,
                 std::string& opening, std::string& error) {
  if (reader.TextIsWhole(header) && header.text_length > kFirstRead) {
    if (!reader.ReadText(header, opening, error, kFirstRead)) return false;
    if (FirstLineWhole(opening)) return true;
  }
  return reader.ReadText(header, opening, error, kReportOpening);
}

}  // namespace

int ListMessages(const board::AreaConfig& area, std::FILE* out, std::FILE* err,
                 std::chrono::milliseconds lock_wait) {
  std::fprintf(out, "Area %d: %s (%s)\n", area.number, area.name.c_str(),
               board::AreaKindName(area.kind));
  if (!board::jam::BaseExists(area.base)) {
    std::fprintf(out, "No messages yet.\n");
    return 0;
  }
  jam::BaseReader reader;
  std::string error;
  if (!reader.Open(area.base, error, platform::LockWait{lock_wait, nullptr})) {
    std::fprintf(err, "nuvarion msg: %s\n", error.c_str());
    return 1;
  }
  int status = 0;
  if (!reader.damage().empty()) {
    std::fprintf(err, "nuvarion msg: %s\n", reader.damage().c_str());
    status = 1;
  }
  std::fprintf(out, "%6s  %-16s  %s  %s  %s\n", "#", "Date",
               Column("From", kNameWidth).c_str(),
               Column("To", kNameWidth).c_str(), "Subject");
  // Headers only: the text is read (its first lines) just for a report
  // that does not say in its header whose it is.
  Lines lines(out);
  NumberText numbers;
  StampText stamps;
  ColumnText from, to;
  DecodedField subjects;
  CharsetOf charsets;
  jam::MessageHeader header;
  std::string opening, opening_about;
  // Number, date and the two columns, each with the gap after it.
  constexpr size_t kLineHead =
      10 + 2 + StampText::kWidth + 2 + 2 * (kNameWidth + 2);
  for (size_t i = 0; i < reader.size(); ++i) {
    ListedFields f(charsets);
    const auto slot = reader.ReadHeader(
        i, header, [&f](uint16_t id, std::string_view d) { f.Take(id, d); },
        error);
    switch (slot) {
      case jam::BaseReader::Slot::kEmpty:
        continue;
      case jam::BaseReader::Slot::kDamaged:
        lines.Flush();
        std::fprintf(err, "nuvarion msg: %s\n", error.c_str());
        status = 1;
        continue;
      case jam::BaseReader::Slot::kMessage:
        break;
    }
    if (!reader.TextIsWhole(header)) {
      lines.Flush();
      std::fprintf(
          err,
          "nuvarion msg: message %lu: its text lies outside the text file\n",
          static_cast<unsigned long>(reader.NumberAt(i)));
      status = 1;
    }
    const board::Charset cs = f.charset();
    char* p = lines.Room(kLineHead);
    p = PutGap(numbers.Put(p, reader.NumberAt(i)));
    p = PutGap(stamps.Put(p, header.date_written));
    for (auto [column, field] :
         {std::pair{&from, f.sender}, std::pair{&to, f.receiver}}) {
      if (char* end = column->Put(p, field)) {
        p = PutGap(end);
        continue;
      }
      lines.Put(p);
      lines.Append(column->Decoded(field, cs));
      lines.Append("  ");
      p = lines.Room(kLineHead);
    }
    lines.Put(p);
    lines.Append(subjects.Of(f.subject, cs));
    if (f.subject == kReportSubject) {
      std::optional<std::string_view> about = f.about;
      if (!about && ReadOpening(reader, header, opening, error)) {
        opening_about = board::ReportAbout(opening);
        about = opening_about;
      }
      if (about && !about->empty()) {
        lines.Append(" (");
        if (PlainAscii(*about)) {
          lines.Append(*about);
        } else {
          lines.Append(board::FieldToUtf8(*about, cs));
        }
        lines.Append(")");
      }
    }
    lines.Append("\n");
    lines.LineDone();
  }
  return status;
}

int ReadMessage(const board::AreaConfig& area, long number, std::FILE* out,
                std::FILE* err, std::chrono::milliseconds lock_wait) {
  jam::BaseReader reader;
  std::string error;
  if (!board::jam::BaseExists(area.base)) {
    std::fprintf(err, "nuvarion msg: area %d has no message %ld\n", area.number,
                 number);
    return 1;
  }
  if (!reader.Open(area.base, error, platform::LockWait{lock_wait, nullptr})) {
    std::fprintf(err, "nuvarion msg: %s\n", error.c_str());
    return 1;
  }
  int status = 0;
  if (!reader.damage().empty()) {
    std::fprintf(err, "nuvarion msg: %s\n", reader.damage().c_str());
    status = 1;
  }
  const size_t index = reader.IndexOf(static_cast<uint32_t>(number));
  jam::Message m;
  const auto slot = index < reader.size() ? reader.ReadHeader(index, m, error)
                                          : jam::BaseReader::Slot::kEmpty;
  if (slot == jam::BaseReader::Slot::kEmpty) {
    std::fprintf(err, "nuvarion msg: area %d has no message %ld\n", area.number,
                 number);
    return 1;
  }
  if (slot == jam::BaseReader::Slot::kDamaged) {
    std::fprintf(err, "nuvarion msg: %s\n", error.c_str());
    return 1;
  }
  // A text cut short is shown as far as it is there.
  std::string text_error;
  if (!reader.ReadText(m.header, m.text, text_error)) status = 1;
  const board::Charset cs = board::MessageCharset(m);
  auto with_address = [&](uint16_t name, uint16_t address) {
    std::string s = Field(m, name, cs);
    const std::string a = Field(m, address, cs);
    return a.empty() ? s : s + " (" + a + ")";
  };
  std::fprintf(out, "Area %d: %s (%s), message %ld\n", area.number,
               area.name.c_str(), board::AreaKindName(area.kind), number);
  std::fprintf(
      out, "From:    %s\n",
      with_address(jam::subfield::kSenderName, jam::subfield::kOAddress)
          .c_str());
  std::fprintf(
      out, "To:      %s\n",
      with_address(jam::subfield::kReceiverName, jam::subfield::kDAddress)
          .c_str());
  std::fprintf(out, "Subject: %s\n",
               Field(m, jam::subfield::kSubject, cs).c_str());
  std::fprintf(out, "Date:    %s\n",
               board::FormatJamStamp(m.header.date_written, true).c_str());
  std::string flags;
  const struct {
    uint32_t bit;
    const char* name;
  } kFlags[] = {{jam::attribute::kPrivate, "private"},
                {jam::attribute::kLocal, "local"},
                {jam::attribute::kSent, "sent"},
                {jam::attribute::kRead, "read"}};
  for (const auto& f : kFlags) {
    if (m.header.attribute & f.bit)
      flags += std::string(flags.empty() ? "" : " ") + f.name;
  }
  if (!flags.empty()) std::fprintf(out, "Flags:   %s\n", flags.c_str());
  for (const jam::Subfield& s : m.subfields) {
    if (const char* name = KludgeName(s.id)) {
      // SEEN-BY is a line of the text in a packet, no kludge.
      std::fprintf(out, "%s%s%s\n", s.id == jam::subfield::kSeenBy2D ? "" : "@",
                   name, board::FieldToUtf8(s.data, cs).c_str());
    }
  }
  std::string text = board::TextToUtf8(m.text, cs);
  if (!text.empty() && text.back() != '\n') text += '\n';
  std::fprintf(out, "\n%s", text.c_str());
  if (!text_error.empty()) {
    std::fflush(out);
    std::fprintf(err, "nuvarion msg: %s\n", text_error.c_str());
  }
  return status;
}

namespace {

// `msg list` and `msg read`: the area (and message) named by the operands.
int MsgSubcommand(const CommandSyntax& syntax, int argc, char** argv,
                  bool read) {
  Arguments args;
  if (auto status = ParseArguments(syntax, argc, argv, args)) return *status;
  if (auto status = read ? CheckOperands(syntax, args, {"AREA", "NUMBER"})
                         : CheckOperands(syntax, args, {"AREA"}))
    return *status;
  const std::string* board_dir = RequiredValue(syntax, args, "board");
  if (board_dir == nullptr) return 2;
  const auto area_number = NumberIn(args.operands()[0], 1, INT_MAX);
  if (!area_number)
    return UsageError(
        syntax, "AREA wants an area number, not " + Quoted(args.operands()[0]));
  std::optional<long> number = 0;
  if (read && !(number = NumberIn(args.operands()[1], 1, UINT32_MAX)))
    return UsageError(syntax, "NUMBER wants a message number, not " +
                                  Quoted(args.operands()[1]));
  board::BoardConfig config;
  if (!LoadBoardFor("msg", *board_dir, config)) return 2;
  const board::AreaConfig* area =
      config.FindArea(static_cast<int>(*area_number));
  if (area == nullptr) {
    std::fprintf(stderr, "nuvarion msg: the board has no area %ld\n",
                 *area_number);
    return 2;
  }
  const std::chrono::seconds lock_wait(config.lock_wait_seconds);
  return read ? ReadMessage(*area, *number, stdout, stderr, lock_wait)
              : ListMessages(*area, stdout, stderr, lock_wait);
}

int MsgList(int argc, char** argv) {
  return MsgSubcommand(kMsgListCommand, argc, argv, false);
}
int MsgRead(int argc, char** argv) {
  return MsgSubcommand(kMsgReadCommand, argc, argv, true);
}

}  // namespace

const CommandSyntax kMsgListCommand{
    "msg list",
    "--board DIR AREA",
    "Lists the messages of the area: number, date, sender, "
    "receiver, subject.",
    {kBoardOption}};
const CommandSyntax kMsgReadCommand{
    "msg read",
    "--board DIR AREA NUMBER",
    "Shows one message of the area whole: header, kludges, text.",
    {kBoardOption}};

int MsgCommand(int argc, char** argv) {
  return RunSubcommand(
      "msg", "The messages of the board's areas, as UTF-8.",
      {{&kMsgListCommand, MsgList}, {&kMsgReadCommand, MsgRead}}, argc, argv);
}

}  // namespace nuvarion::app
