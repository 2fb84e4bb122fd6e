#include "board/ftn/packet_format.h"

#include <chrono>
#include <cstdio>
#include <cstring>

namespace nuvarion::board::ftn {
namespace {

constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

void Put16(std::string& out, size_t at, uint16_t v) {
  out[at] = static_cast<char>(v & 0xFF);
  out[at + 1] = static_cast<char>(v >> 8);
}

uint16_t Get16(std::string_view in, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(in[at]) |
                               static_cast<uint8_t>(in[at + 1]) << 8);
}

void Append16(std::string& out, uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}

void AppendField(std::string& out, std::string_view s, size_t limit) {
  s = s.substr(0, std::min(s.find('\0'), limit));
  out.append(s);
  out += '\0';
}

}  // namespace

std::string EncodePacketHeader(const PacketHeader& h) {
  std::string out(kPacketHeaderSize, '\0');
  Put16(out, 0, h.orig.node);
  Put16(out, 2, h.dest.node);
  Put16(out, 4, h.year);
  Put16(out, 6, h.month);
  Put16(out, 8, h.day);
  Put16(out, 10, h.hour);
  Put16(out, 12, h.minute);
  Put16(out, 14, h.second);
  Put16(out, 18, 2);  // packet type
  Put16(out, 20, h.orig.net);
  Put16(out, 22, h.dest.net);
  out[24] = '\xFE';  // product code: none assigned
  out[25] = 2;       // revision 2.20
  std::memcpy(out.data() + 26, h.password.data(),
              std::min(h.password.size(), kPasswordSize));
  Put16(out, 34, h.orig.zone);
  Put16(out, 36, h.dest.zone);
  Put16(out, 40, 0x0100);  // the capability word, byte-swapped
  out[43] = 20;
  Put16(out, 44, 0x0001);  // Type-2+
  Put16(out, 46, h.orig.zone);
  Put16(out, 48, h.dest.zone);
  Put16(out, 50, h.orig.point);
  Put16(out, 52, h.dest.point);
  return out;
}

bool DecodePacketHeader(std::string_view b, PacketHeader& out,
                        std::string& error) {
  if (b.size() < kPacketHeaderSize) {
    error = "it is shorter than a packet header";
    return false;
  }
  if (Get16(b, 18) != 2) {
    error =
        "it is no Type-2 packet (type " + std::to_string(Get16(b, 18)) + ")";
    return false;
  }
  PacketHeader h;
  h.orig.node = Get16(b, 0);
  h.dest.node = Get16(b, 2);
  h.year = Get16(b, 4);
  h.month = Get16(b, 6);
  h.day = Get16(b, 8);
  h.hour = Get16(b, 10);
  h.minute = Get16(b, 12);
  h.second = Get16(b, 14);
  h.orig.net = Get16(b, 20);
  h.dest.net = Get16(b, 22);
  const std::string_view pw = b.substr(26, kPasswordSize);
  h.password = std::string(pw.substr(0, std::min(pw.find('\0'), pw.size())));
  const uint16_t cw = Get16(b, 44);
  const uint16_t cw_copy = Get16(b, 40);
  h.type2plus =
      (cw & 1) != 0 && cw_copy == static_cast<uint16_t>(cw << 8 | cw >> 8);
  if (h.type2plus) {
    h.orig.zone = Get16(b, 46);
    h.dest.zone = Get16(b, 48);
    h.orig.point = Get16(b, 50);
    h.dest.point = Get16(b, 52);
    // A point's packet names its boss's net in AuxNet.
    if (h.orig.net == 0xFFFF && h.orig.point != 0) h.orig.net = Get16(b, 38);
  } else {
    h.orig.zone = Get16(b, 34);
    h.dest.zone = Get16(b, 36);
  }
  out = h;
  return true;
}

void AppendPackedMessage(std::string& out, const PackedMessage& m) {
  Append16(out, 2);
  Append16(out, m.orig_node);
  Append16(out, m.dest_node);
  Append16(out, m.orig_net);
  Append16(out, m.dest_net);
  Append16(out, m.attribute);
  Append16(out, m.cost);
  std::string date = m.date_time.substr(0, kDateTimeSize - 1);
  date.resize(kDateTimeSize, '\0');
  out += date;
  AppendField(out, m.to, kNameMax);
  AppendField(out, m.from, kNameMax);
  AppendField(out, m.subject, kSubjectMax);
  AppendField(out, m.text, std::string_view::npos);
}

std::string FtsDateTime(uint32_t stamp) {
  using namespace std::chrono;
  const sys_seconds t{seconds{stamp}};
  const sys_days day = floor<days>(t);
  const year_month_day ymd{day};
  const hh_mm_ss<seconds> time{t - day};
  // By hand, not snprintf: a scan writes one for every message.
  std::string out = "00 Mon 00  00:00:00";
  auto two = [&](size_t at, unsigned v) {
    out[at] = static_cast<char>('0' + v / 10 % 10);
    out[at + 1] = static_cast<char>('0' + v % 10);
  };
  two(0, static_cast<unsigned>(ymd.day()));
  out.replace(3, 3, kMonths[static_cast<unsigned>(ymd.month()) - 1]);
  two(7, static_cast<unsigned>(static_cast<int>(ymd.year()) % 100));
  two(11, static_cast<unsigned>(time.hours().count()));
  two(14, static_cast<unsigned>(time.minutes().count()));
  two(17, static_cast<unsigned>(time.seconds().count()));
  return out;
}

bool ParseFtsDateTime(std::string_view text, uint32_t& stamp) {
  using namespace std::chrono;
  auto number = [&](size_t at, size_t width, int& out) {
    if (at + width > text.size()) return false;
    out = 0;
    for (size_t i = at; i < at + width; ++i) {
      if (text[i] == ' ' && i == at) continue;  // " 5 Jan 26" is seen too
      if (text[i] < '0' || text[i] > '9') return false;
      out = out * 10 + (text[i] - '0');
    }
    return true;
  };
  int d = 0, y = 0, hh = 0, mm = 0, ss = 0;
  if (text.size() < 19 || !number(0, 2, d) || text[2] != ' ' ||
      text[6] != ' ' || !number(7, 2, y) || text.substr(9, 2) != "  " ||
      !number(11, 2, hh) || text[13] != ':' || !number(14, 2, mm) ||
      text[16] != ':' || !number(17, 2, ss))
    return false;
  int month = 0;
  while (month < 12 && text.substr(3, 3) != kMonths[month]) ++month;
  if (month == 12 || hh > 23 || mm > 59 || ss > 59) return false;
  // Two-digit years: 80-99 are the 1900s, the rest this century.
  const year_month_day ymd{year{y >= 80 ? 1900 + y : 2000 + y},
                           std::chrono::month{static_cast<unsigned>(month + 1)},
                           std::chrono::day{static_cast<unsigned>(d)}};
  if (!ymd.ok()) return false;
  const auto secs =
      sys_days{ymd}.time_since_epoch() + hours{hh} + minutes{mm} + seconds{ss};
  stamp = static_cast<uint32_t>(duration_cast<seconds>(secs).count());
  return true;
}

}  // namespace nuvarion::board::ftn
