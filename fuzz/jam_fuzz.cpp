// The JAM reader and the writer's check of a base's end on arbitrary
// files: a base is written by other tools too (tossers, editors, a node
// killed midway), so whatever .jhr, .jdt and .jdx hold, reading ends
// without reading outside the files, and a message the writer then appends
// reads back whole at the number it was given.
//
// Input: a 4-byte little-endian length of .jhr, a 4-byte length of .jdt
// (each cut to what is left), then those bytes; the rest is .jdx.
//
// The base lives in a MemoryEnv made afresh for every input: the reader and
// the writer reach their files only through the Env, so no input costs a
// file on disk, and nothing one input left is there for the next.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "board/messages/jam/jam_base.h"
#include "platform/memory_env.h"

namespace jam = nuvarion::board::jam;

namespace {

size_t TakeLength(std::string_view& in) {
  if (in.size() < 4) {
    in = {};
    return 0;
  }
  const uint32_t n = static_cast<uint32_t>(static_cast<uint8_t>(in[0])) |
                     static_cast<uint32_t>(static_cast<uint8_t>(in[1])) << 8 |
                     static_cast<uint32_t>(static_cast<uint8_t>(in[2])) << 16 |
                     static_cast<uint32_t>(static_cast<uint8_t>(in[3])) << 24;
  in.remove_prefix(4);
  return n;
}

std::string_view Take(std::string_view& in, size_t n) {
  const std::string_view out = in.substr(0, n);
  in.remove_prefix(out.size());
  return out;
}

// Reads every position; the number of messages read whole.
size_t ReadAll(const std::string& base, bool& opened) {
  jam::BaseReader reader;
  std::string error;
  opened = reader.Open(base, error);
  if (!opened) {
    if (error.empty()) abort();
    return 0;
  }
  size_t whole = 0;
  for (size_t i = 0; i < reader.size(); ++i) {
    jam::Message m;
    error.clear();
    switch (reader.Read(i, m, error)) {
      case jam::BaseReader::Slot::kMessage:
        if (m.text.size() != m.header.text_length) abort();
        ++whole;
        break;
      case jam::BaseReader::Slot::kEmpty:
        break;
      case jam::BaseReader::Slot::kDamaged:
        if (error.empty()) abort();  // damage is always said
        break;
    }
    if (reader.IndexOf(reader.NumberAt(i)) > i) abort();
  }
  return whole;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  const size_t jhr_size = TakeLength(in);
  const size_t jdt_size = TakeLength(in);
  const std::string_view jhr = Take(in, jhr_size);
  const std::string_view jdt = Take(in, jdt_size);
  const std::string_view jdx = in;

  nuvarion::platform::MemoryEnv env;
  nuvarion::platform::ScopedEnv scoped(env);
  const std::string base = "/msgbase/base";
  env.PutFile(base + ".jhr", std::string(jhr));
  env.PutFile(base + ".jdt", std::string(jdt));
  env.PutFile(base + ".jdx", std::string(jdx));

  bool opened = false;
  ReadAll(base, opened);

  jam::Message m;
  m.header.attribute = jam::attribute::kLocal | jam::attribute::kTypeLocal;
  m.subfields = {{jam::subfield::kSenderName, "Fuzz"},
                 {jam::subfield::kReceiverName, "Sysop"}};
  m.text = "appended\r";
  jam::AppendOptions options;
  options.sync = false;
  options.lock_wait = std::chrono::milliseconds(0);
  uint32_t number = 0;
  std::string error;
  if (!jam::AppendMessage(base, m, number, error, options)) {
    if (error.empty()) abort();
    return 0;
  }
  // What the writer took as whole, it extended: the new message is there.
  jam::BaseReader reader;
  if (!reader.Open(base, error)) abort();
  const size_t at = reader.IndexOf(number);
  if (at >= reader.size()) abort();
  jam::Message back;
  if (reader.Read(at, back, error) != jam::BaseReader::Slot::kMessage) abort();
  if (back.text != m.text || back.header.message_number != number) abort();
  return 0;
}
