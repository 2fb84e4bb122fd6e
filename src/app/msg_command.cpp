#include "app/msg_command.h"

#include <sys/stat.h>

#include <climits>
#include <cstdint>
#include <optional>

#include "app/subcommands.h"
#include "board/common/calendar.h"
#include "board/messages/jam/jam_base.h"
#include "board/messages/message_text.h"
#include "board/common/utf8.h"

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

bool BaseExists(const board::AreaConfig& area) {
  struct stat st;
  return ::stat((area.base + ".jhr").c_str(), &st) == 0;
}

const char* KludgeName(uint16_t id) {
  switch (id) {
    case jam::subfield::kMsgId: return "MSGID: ";
    case jam::subfield::kReplyId: return "REPLY: ";
    case jam::subfield::kPid: return "PID: ";
    case jam::subfield::kTzUtcInfo: return "TZUTC: ";
    case jam::subfield::kFtsKludge: return "";
    default: return nullptr;
  }
}

}  // namespace

int ListMessages(const board::AreaConfig& area, std::FILE* out,
                 std::FILE* err, std::chrono::milliseconds lock_wait) {
  std::fprintf(out, "Area %d: %s (%s)\n", area.number, area.name.c_str(),
               board::AreaKindName(area.kind));
  if (!BaseExists(area)) {
    std::fprintf(out, "No messages yet.\n");
    return 0;
  }
  jam::BaseReader reader;
  std::string error;
  if (!reader.Open(area.base, error, platform::LockWait{lock_wait, nullptr})) {
    std::fprintf(err, "nuvarion msg: %s\n", error.c_str());
    return 1;
  }
  std::fprintf(out, "%6s  %-16s  %s  %s  %s\n", "#", "Date",
               Column("From", 20).c_str(), Column("To", 20).c_str(), "Subject");
  int status = 0;
  for (size_t i = 0; i < reader.size(); ++i) {
    jam::Message m;
    switch (reader.Read(i, m, error)) {
      case jam::BaseReader::Slot::kEmpty:
        continue;
      case jam::BaseReader::Slot::kDamaged:
        std::fprintf(err, "nuvarion msg: %s\n", error.c_str());
        status = 1;
        continue;
      case jam::BaseReader::Slot::kMessage:
        break;
    }
    const board::Charset cs = board::MessageCharset(m);
    std::fprintf(out, "%6lu  %s  %s  %s  %s\n",
                 static_cast<unsigned long>(reader.NumberAt(i)),
                 board::FormatJamStamp(m.header.date_written, false).c_str(),
                 Column(Field(m, jam::subfield::kSenderName, cs), 20).c_str(),
                 Column(Field(m, jam::subfield::kReceiverName, cs), 20).c_str(),
                 Field(m, jam::subfield::kSubject, cs).c_str());
  }
  return status;
}

int ReadMessage(const board::AreaConfig& area, long number, std::FILE* out,
                std::FILE* err, std::chrono::milliseconds lock_wait) {
  jam::BaseReader reader;
  std::string error;
  if (!BaseExists(area)) {
    std::fprintf(err, "nuvarion msg: area %d has no message %ld\n", area.number,
                 number);
    return 1;
  }
  if (!reader.Open(area.base, error, platform::LockWait{lock_wait, nullptr})) {
    std::fprintf(err, "nuvarion msg: %s\n", error.c_str());
    return 1;
  }
  const long base = reader.fixed_header().base_msg_num;
  jam::Message m;
  if (number < base || number - base >= static_cast<long>(reader.size()) ||
      reader.Read(static_cast<size_t>(number - base), m, error) ==
          jam::BaseReader::Slot::kEmpty) {
    std::fprintf(err, "nuvarion msg: area %d has no message %ld\n", area.number,
                 number);
    return 1;
  }
  if (!error.empty()) {
    std::fprintf(err, "nuvarion msg: %s\n", error.c_str());
    return 1;
  }
  const board::Charset cs = board::MessageCharset(m);
  auto with_address = [&](uint16_t name, uint16_t address) {
    std::string s = Field(m, name, cs);
    const std::string a = Field(m, address, cs);
    return a.empty() ? s : s + " (" + a + ")";
  };
  std::fprintf(out, "Area %d: %s (%s), message %ld\n", area.number,
               area.name.c_str(), board::AreaKindName(area.kind), number);
  std::fprintf(out, "From:    %s\n",
               with_address(jam::subfield::kSenderName,
                            jam::subfield::kOAddress).c_str());
  std::fprintf(out, "To:      %s\n",
               with_address(jam::subfield::kReceiverName,
                            jam::subfield::kDAddress).c_str());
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
    if (m.header.attribute & f.bit) flags += std::string(flags.empty() ? "" : " ") + f.name;
  }
  if (!flags.empty()) std::fprintf(out, "Flags:   %s\n", flags.c_str());
  for (const jam::Subfield& s : m.subfields) {
    if (const char* name = KludgeName(s.id)) {
      std::fprintf(out, "@%s%s\n", name, board::FieldToUtf8(s.data, cs).c_str());
    }
  }
  std::string text = board::TextToUtf8(m.text, cs);
  if (!text.empty() && text.back() != '\n') text += '\n';
  std::fprintf(out, "\n%s", text.c_str());
  return 0;
}

namespace {

// `msg list` and `msg read`: the area (and message) named by the operands.
int MsgSubcommand(const CommandSpec& spec, int argc, char** argv, bool read) {
  Arguments args;
  if (auto status = ParseArguments(spec, argc, argv, args)) return *status;
  if (auto status = read ? CheckOperands(spec, args, {"AREA", "NUMBER"})
                         : CheckOperands(spec, args, {"AREA"}))
    return *status;
  const std::string* board_dir = RequiredValue(spec, args, "board");
  if (board_dir == nullptr) return 2;
  const auto area_number = NumberIn(args.operands()[0], 1, INT_MAX);
  if (!area_number)
    return UsageError(spec, "AREA wants an area number, not " + Quoted(args.operands()[0]));
  std::optional<long> number = 0;
  if (read && !(number = NumberIn(args.operands()[1], 1, UINT32_MAX)))
    return UsageError(spec, "NUMBER wants a message number, not " + Quoted(args.operands()[1]));
  board::BoardConfig config;
  std::string error;
  if (!board::LoadBoardConfig(*board_dir, config, error)) {
    std::fprintf(stderr, "nuvarion msg: %s\n", error.c_str());
    return 2;
  }
  const board::AreaConfig* area = config.FindArea(static_cast<int>(*area_number));
  if (area == nullptr) {
    std::fprintf(stderr, "nuvarion msg: the board has no area %ld\n", *area_number);
    return 2;
  }
  const std::chrono::seconds lock_wait(config.lock_wait_seconds);
  return read ? ReadMessage(*area, *number, stdout, stderr, lock_wait)
              : ListMessages(*area, stdout, stderr, lock_wait);
}

int MsgList(int argc, char** argv) { return MsgSubcommand(kMsgListSpec, argc, argv, false); }
int MsgRead(int argc, char** argv) { return MsgSubcommand(kMsgReadSpec, argc, argv, true); }

}  // namespace

const CommandSpec kMsgListSpec{"msg list", "--board DIR AREA",
                               "Lists the messages of the area: number, date, sender, "
                               "receiver, subject.",
                               {kBoardOption}};
const CommandSpec kMsgReadSpec{"msg read", "--board DIR AREA NUMBER",
                               "Shows one message of the area whole: header, kludges, text.",
                               {kBoardOption}};

int MsgCommand(int argc, char** argv) {
  return RunSubcommand("msg", "The messages of the board's areas, as UTF-8.",
                       {{&kMsgListSpec, MsgList}, {&kMsgReadSpec, MsgRead}}, argc, argv);
}

}  // namespace nuvarion::app
