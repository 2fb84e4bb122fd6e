// Inputs and timed runs for section 10 of bench/compare.sh: tossing a
// packet of echo messages and scanning them out again, each run a process
// of its own that side_by_side.py times beside `cat` of the same bytes.
//
//   ftn_bench packet OUT COUNT     a packet from 2:280/2 to 2:280/1 of COUNT
//                                  echo messages of about 1 KB (a report)
//   ftn_bench local BOARD COUNT    the same messages as the board's own
//                                  (LOCAL, not sent) in area 4, and a copy
//                                  of its .jhr to start every scan from
//   ftn_bench toss BOARD PACKET    an empty area 4, the packet linked into
//                                  the inbound, then `ftn toss`
//   ftn_bench scan BOARD           the .jhr put back unsent, an empty
//                                  outbound, then `ftn scan`
//
// BOARD is made by `nuvarion init` with the FidoNet keys compare.sh
// appends. The setup of a toss or scan (a link, a copy of .jhr) is timed
// with it, so the figures lean against the board.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "board/config/board_config.h"
#include "board/ftn/packet_writer.h"
#include "board/ftn/scanner.h"
#include "board/ftn/tosser.h"
#include "board/messages/jam/locked_base.h"
#include "platform/file.h"
#include "platform/file_names.h"

namespace {

using namespace nuvarion;
using namespace nuvarion::board;

// A new-user report's body, about 1 KB, the same for every message.
std::string Body() {
  std::string b = " > NewUser information about Ann Caller\r\r";
  const char* lines[] = {"Your real name",
                         "Street and number",
                         "Postal code and city",
                         "State or province",
                         "Country",
                         "Voice telephone number",
                         "Year of birth",
                         "Where did you hear of this board?",
                         "What do you like to talk about?",
                         "Company name",
                         "Data telephone number",
                         "Fax number",
                         "Anything else the sysop should know?"};
  for (const char* l : lines) {
    std::string q = l;
    q.resize(49, ' ');
    b += q + ": some answer typed by the caller      \r";
  }
  b += " > Written by Nuvarion 2.20\xE1"
       "1\r";
  return b;
}

std::string Tail() {
  return std::string("--- Nuvarion 2.20\xE1") +
         "1\r * Origin: Board B (2:280/2)\r";
}

int Packet(const std::string& out, long count) {
  ftn::PacketHeader h;
  h.orig = {2, 280, 2, 0};
  h.dest = {2, 280, 1, 0};
  h.password = "s3cret";
  ftn::PacketWriter w;
  std::string error;
  if (!w.Open(out, h, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  const std::string body = Body() + Tail();
  for (long i = 0; i < count; ++i) {
    ftn::PackedMessage m;
    m.orig_node = 2;
    m.orig_net = 280;
    m.dest_node = 1;
    m.dest_net = 280;
    m.date_time = "25 Dec 26  16:40:09";
    m.to = "Alex Sysop";
    m.from =
        "Nuvarion 2.20\xE1"
        "1";
    m.subject = "New User";
    char msgid[40];
    std::snprintf(msgid, sizeof msgid, "2:280/2 %08lx", i + 1);
    m.text = std::string("AREA:NUVARION.TEST\r\x01MSGID: ") + msgid +
             "\r\x01"
             "CHRS: CP437 2\r\x01TZUTC: 0100\r\x01NUVARION-ABOUT: "
             "Ann Caller\r" +
             body + "SEEN-BY: 280/2\r\x01PATH: 280/2\r";
    if (!w.Add(m, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
  }
  if (!w.Finish(error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  return 0;
}

bool Load(const std::string& dir, BoardConfig& config) {
  std::string error;
  if (!LoadBoardConfig(dir, config, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
  }
  return true;
}

// A copy in 1 MiB blocks, so the setup adds nothing to a run's peak memory.
bool CopyFile(const std::string& from, const std::string& to) {
  platform::FileError e;
  platform::File in = platform::OpenForReading(from, e);
  platform::File out = platform::OpenForWriting(to, O_CREAT | O_TRUNC, e);
  if (!in.is_open() || !out.is_open()) {
    std::fprintf(stderr, "%s\n", e.text.c_str());
    return false;
  }
  std::string block(1 << 20, '\0');
  for (;;) {
    const ssize_t n = platform::ReadSome(in, block.data(), block.size(), e);
    if (n < 0) return false;
    if (n == 0) return true;
    if (!platform::WriteAll(
            out, std::string_view(block.data(), static_cast<size_t>(n)), e))
      return false;
  }
}

void RemoveBase(const std::string& base) {
  platform::FileError ignored;
  for (const char* ext : {".jhr", ".jdt", ".jdx", ".jlr"})
    platform::RemoveFile(base + ext, ignored);
}

int Local(const std::string& dir, long count) {
  BoardConfig config;
  if (!Load(dir, config)) return 2;
  const std::string base = config.FindArea(4)->base;
  RemoveBase(base);
  jam::LockedBase b;
  std::string error;
  if (!b.Open(base, true, {}, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  const std::string text = Body() +
                           "--- Nuvarion 2.20\xE1"
                           "1\r * Origin: Board A "
                           "(2:280/1)\r";
  for (long i = 0; i < count; ++i) {
    jam::Message m;
    m.header.date_written = 1798216809;
    m.header.attribute = jam::attribute::kLocal | jam::attribute::kTypeEcho;
    char msgid[40];
    std::snprintf(msgid, sizeof msgid, "2:280/1 %08lx", i + 1);
    m.subfields = {{jam::subfield::kOAddress, "2:280/1"},
                   {jam::subfield::kSenderName,
                    "Nuvarion 2.20\xE1"
                    "1"},
                   {jam::subfield::kReceiverName, "Alex Sysop"},
                   {jam::subfield::kSubject, "New User"},
                   {jam::subfield::kMsgId, msgid},
                   {jam::subfield::kFtsKludge, "CHRS: CP437 2"},
                   {jam::subfield::kTzUtcInfo, "+0100"},
                   {jam::subfield::kFtsKludge, "NUVARION-ABOUT: Ann Caller"}};
    m.text = text;
    uint32_t number = 0;
    if (!b.Append(m, number, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
  }
  if (!b.Commit(false, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  return CopyFile(base + ".jhr", base + ".jhr.unsent") ? 0 : 1;
}

int Toss(const std::string& dir, const std::string& packet) {
  BoardConfig config;
  if (!Load(dir, config)) return 2;
  RemoveBase(config.FindArea(4)->base);
  platform::FileError ignored;
  platform::RemoveFile(config.dir + "ftndupes.dat", ignored);
  const std::string in = config.fidonet.inbound + "bench.pkt";
  platform::RemoveFile(in, ignored);
  if (::link(packet.c_str(), in.c_str()) != 0) {
    std::perror(in.c_str());
    return 1;
  }
  std::string log;
  const ftn::TossResult r =
      ftn::Toss(config, [&](const std::string& l) { log += l + "\n"; });
  if (r.failed) std::fputs(log.c_str(), stderr);
  return r.failed ? 1 : 0;
}

int Scan(const std::string& dir) {
  BoardConfig config;
  if (!Load(dir, config)) return 2;
  const std::string base = config.FindArea(4)->base;
  if (!CopyFile(base + ".jhr.unsent", base + ".jhr")) return 1;
  platform::FileError e;
  platform::RemoveFile(config.fidonet.outbound + "01180002.out", e);
  std::string log;
  const ftn::ScanResult r =
      ftn::Scan(config, [&](const std::string& l) { log += l + "\n"; });
  if (r.failed) std::fputs(log.c_str(), stderr);
  return r.failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "packet" && argc == 4) return Packet(argv[2], std::atol(argv[3]));
  if (mode == "local" && argc == 4) return Local(argv[2], std::atol(argv[3]));
  if (mode == "toss" && argc == 4) return Toss(argv[2], argv[3]);
  if (mode == "scan" && argc == 3) return Scan(argv[2]);
  std::fprintf(stderr,
               "usage: ftn_bench packet OUT COUNT | local BOARD COUNT | toss "
               "BOARD PACKET | scan BOARD\n");
  return 2;
}
