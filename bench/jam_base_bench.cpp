// Inputs and single runs for bench/compare.sh's message-base lines.
//
//   jam_base_bench reports BASE COUNT [mixed]
//       appends COUNT new-user reports of 13 answers each to the JAM base
//       BASE through the board's own writer, in this one process and
//       without flushing: the base `msg list` and `answers` are timed on.
//       With `mixed` the base is one that other tools wrote too: 50,000
//       senders and 20,000 receivers in turn, and every tenth report
//       without the NUVARION-ABOUT kludge (its opening line names the
//       caller instead)
//   jam_base_bench post BOARD AREA WORKDIR
//       posts WORKDIR/MSGTMP into AREA of the board as a node does (the
//       whole post: MSGID serial, locked and flushed append)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "board/config/board_config.h"
#include "board/messages/jam/jam_base.h"
#include "board/messages/jam/jam_crc.h"
#include "board/messages/message_areas.h"

namespace {

namespace jam = nuvarion::board::jam;

bool mixed = false;  // see `reports ... mixed` above

constexpr const char* kQuestions[13] = {
    "Your real name",    "Street and number",
    "Postcode and city", "State",
    "Country",           "Telephone number",
    "Year of birth",     "How did you find us",
    "Your interests",    "Do you run a board yourself",
    "Company",           "Business telephone",
    "Fax number"};

std::string ReportText(long n) {
  char line[160];
  std::snprintf(line, sizeof line,
                " \r > NewUser information about Caller %07ld\r\r", n);
  std::string text = line;
  for (int q = 0; q < 13; ++q) {
    char answer[48];
    std::snprintf(answer, sizeof answer, "answer %d of %ld", q + 1, n);
    std::snprintf(line, sizeof line, "%-48s : %-25s\r", kQuestions[q], answer);
    text += line;
  }
  return text +
         "\r > Written by Nuvarion 2.20\xE1"
         "1\r";
}

jam::Message Report(long n, long count) {
  // A report a minute, spread over 2026: a date range --since can cut.
  constexpr uint32_t kFirst = 1767225600;  // 2026-01-01 00:00 local
  char msgid[32], caller[32];
  std::snprintf(msgid, sizeof msgid, "2:280/1 %08lx", n);
  std::snprintf(caller, sizeof caller, "Caller %07ld", n);
  jam::Message m;
  m.header.attribute = jam::attribute::kLocal | jam::attribute::kTypeLocal |
                       jam::attribute::kPrivate;
  m.header.date_written =
      kFirst + static_cast<uint32_t>(n * 365 * 86400 / (count + 1));
  char sender[32] =
      "Nuvarion 2.20\xE1"
      "1";
  char receiver[32] = "Alex Sysop";
  if (mixed) {
    std::snprintf(sender, sizeof sender, "Sender %05ld", n % 50000);
    std::snprintf(receiver, sizeof receiver, "Sysop %05ld", n % 20000);
  }
  m.subfields = {{jam::subfield::kOAddress, "2:280/1"},
                 {jam::subfield::kSenderName, sender},
                 {jam::subfield::kReceiverName, receiver},
                 {jam::subfield::kSubject, "New User"},
                 {jam::subfield::kMsgId, msgid},
                 {jam::subfield::kFtsKludge, "CHRS: CP437 2"}};
  if (!mixed || n % 10 != 0) {
    m.subfields.push_back(
        {jam::subfield::kFtsKludge, std::string("NUVARION-ABOUT: ") + caller});
  }
  m.subfields.push_back({jam::subfield::kTzUtcInfo, "+0000"});
  m.text = ReportText(n);
  return m;
}

// The first report goes through AppendMessage, which makes the base; the
// others are encoded by the same codec and appended in large blocks, with
// the fields AppendMessage fills in (number, text place, CRCs) filled in
// alike, and the fixed header counted up at the end. A million reports take
// seconds instead of the minutes a million locked appends would.
int Reports(const std::string& base, long count) {
  std::string error;
  uint32_t number = 0;
  jam::AppendOptions unsynced;
  unsynced.sync = false;
  if (!jam::AppendMessage(base, Report(1, count), number, error, unsynced)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::FILE* jhr = std::fopen((base + ".jhr").c_str(), "r+b");
  std::FILE* jdt = std::fopen((base + ".jdt").c_str(), "ab");
  std::FILE* jdx = std::fopen((base + ".jdx").c_str(), "ab");
  if (!jhr || !jdt || !jdx) {
    std::perror(base.c_str());
    return 1;
  }
  std::string block(jam::kFixedHeaderSize, '\0');
  if (std::fread(block.data(), 1, block.size(), jhr) != block.size()) return 1;
  jam::FixedHeader fixed;
  if (!jam::DecodeFixedHeader(block, fixed)) return 1;
  std::fseek(jhr, 0, SEEK_END);
  std::fseek(jdt, 0, SEEK_END);
  uint64_t jhr_end = static_cast<uint64_t>(std::ftell(jhr));
  uint64_t jdt_end = static_cast<uint64_t>(std::ftell(jdt));
  for (long n = 2; n <= count; ++n) {
    const jam::Message m = Report(n, count);
    jam::MessageHeader h = m.header;
    h.message_number = fixed.base_msg_num + static_cast<uint32_t>(n - 1);
    h.text_offset = static_cast<uint32_t>(jdt_end);
    h.text_length = static_cast<uint32_t>(m.text.size());
    h.msgid_crc = jam::JamCrc(*m.Find(jam::subfield::kMsgId));
    const std::string head = jam::EncodeMessageHeader(h, m.subfields);
    jam::IndexRecord rec;
    rec.to_crc = jam::JamCrc(*m.Find(jam::subfield::kReceiverName));
    rec.header_offset = static_cast<uint32_t>(jhr_end);
    const auto index = jam::EncodeIndexRecord(rec);
    if (jhr_end + head.size() > jam::kNone ||
        jdt_end + m.text.size() > jam::kNone) {
      std::fprintf(stderr, "%s: full at report %ld\n", base.c_str(), n);
      return 1;
    }
    std::fwrite(m.text.data(), 1, m.text.size(), jdt);
    std::fwrite(head.data(), 1, head.size(), jhr);
    std::fwrite(index.data(), 1, index.size(), jdx);
    jhr_end += head.size();
    jdt_end += m.text.size();
  }
  fixed.active_msgs += static_cast<uint32_t>(count - 1);
  fixed.mod_counter += static_cast<uint32_t>(count - 1);
  const auto updated = jam::EncodeFixedHeader(fixed);
  std::fseek(jhr, 0, SEEK_SET);
  std::fwrite(updated.data(), 1, updated.size(), jhr);
  const bool ok =
      std::fclose(jhr) == 0 && std::fclose(jdt) == 0 && std::fclose(jdx) == 0;
  if (!ok) std::perror(base.c_str());
  return ok ? 0 : 1;
}

int Post(const std::string& dir, int area, const std::string& work) {
  nuvarion::board::BoardConfig config;
  std::string error;
  if (!nuvarion::board::LoadBoardConfig(dir, config, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  nuvarion::board::MessageAreas areas(config, [](const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
  });
  return areas.PostMessage(
             "Nuvarion 2.20\xE1"
             "1",
             "Ann Caller", "Welcome", area, 0, work) > 0
             ? 0
             : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  mixed = mode == "reports" && argc == 5 && std::string(argv[4]) == "mixed";
  if (mode == "reports" && (argc == 4 || mixed))
    return Reports(argv[2], std::atol(argv[3]));
  if (mode == "post" && argc == 5)
    return Post(argv[2], std::atoi(argv[3]), argv[4]);
  std::fprintf(stderr,
               "usage: jam_base_bench reports BASE COUNT [mixed]\n"
               "       jam_base_bench post BOARD AREA WORKDIR\n");
  return 2;
}
