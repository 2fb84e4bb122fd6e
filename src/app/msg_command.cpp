#include "app/msg_command.h"

#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <vector>

#include "app/subcommands.h"
#include "board/jam/jam_base.h"
#include "board/message_text.h"
#include "board/utf8.h"
#include "platform/decimal.h"

namespace nuvarion::app {
namespace {

namespace jam = board::jam;

constexpr char kUsage[] =
    "usage: nuvarion msg list --board DIR AREA\n"
    "       nuvarion msg read --board DIR AREA NUMBER\n";

// JAM keeps local time stamps: shown as they are, without a zone shift.
std::string Stamp(uint32_t local, bool seconds) {
  std::time_t t = static_cast<std::time_t>(local);
  std::tm tm{};
  ::gmtime_r(&t, &tm);
  char buf[32];
  if (seconds) {
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  } else {
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &tm);
  }
  return buf;
}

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
                 std::FILE* err) {
  std::fprintf(out, "Area %d: %s (%s)\n", area.number, area.name.c_str(),
               board::AreaKindName(area.kind));
  if (!BaseExists(area)) {
    std::fprintf(out, "No messages yet.\n");
    return 0;
  }
  jam::BaseReader reader;
  std::string error;
  if (!reader.Open(area.base, error)) {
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
                 Stamp(m.header.date_written, false).c_str(),
                 Column(Field(m, jam::subfield::kSenderName, cs), 20).c_str(),
                 Column(Field(m, jam::subfield::kReceiverName, cs), 20).c_str(),
                 Field(m, jam::subfield::kSubject, cs).c_str());
  }
  return status;
}

int ReadMessage(const board::AreaConfig& area, long number, std::FILE* out,
                std::FILE* err) {
  jam::BaseReader reader;
  std::string error;
  if (!BaseExists(area)) {
    std::fprintf(err, "nuvarion msg: area %d has no message %ld\n", area.number,
                 number);
    return 1;
  }
  if (!reader.Open(area.base, error)) {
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
               Stamp(m.header.date_written, true).c_str());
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

int MsgCommand(int argc, char** argv) {
  std::string board_dir;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--board") == 0 && i + 1 < argc) {
      board_dir = argv[++i];
    } else {
      args.push_back(argv[i]);
    }
  }
  const bool list = !args.empty() && args[0] == "list" && args.size() == 2;
  const bool read = !args.empty() && args[0] == "read" && args.size() == 3;
  if (board_dir.empty() || (!list && !read)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const int area_number = platform::DecimalValue(args[1]);
  const long number = read ? platform::DecimalValue(args[2]) : 0;
  if (area_number <= 0 || (read && number <= 0)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  board::BoardConfig config;
  std::string error;
  if (!board::LoadBoardConfig(board_dir, config, error)) {
    std::fprintf(stderr, "nuvarion msg: %s\n", error.c_str());
    return 2;
  }
  const board::AreaConfig* area = config.FindArea(area_number);
  if (area == nullptr) {
    std::fprintf(stderr, "nuvarion msg: the board has no area %d\n", area_number);
    return 2;
  }
  return list ? ListMessages(*area, stdout, stderr)
              : ReadMessage(*area, number, stdout, stderr);
}

}  // namespace nuvarion::app
