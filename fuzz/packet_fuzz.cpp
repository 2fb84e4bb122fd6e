// The tosser's readers of what a link sends: the packet reader on any bytes
// (the input is written to a file, as a packet arrives), then each message
// text split into area, kludges, body, SEEN-BY and PATH. Checks what must
// hold for any input: the reader ends (end, or bad with a reason), a split
// body is made of the text's own lines, and SEEN-BY lines written from the
// list read back to the same list.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "board/ftn/message_text.h"
#include "board/ftn/packet_reader.h"
#include "platform/file.h"

namespace {

using namespace nuvarion::board::ftn;

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = [] {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir ? dir : "/tmp") + "/packet_fuzz." +
           std::to_string(::getpid()) + ".pkt";
  }();
  {
    nuvarion::platform::FileError e;
    nuvarion::platform::File f =
        nuvarion::platform::OpenForWriting(path, O_CREAT | O_TRUNC, e);
    Check(f.is_open());
    Check(nuvarion::platform::WriteAll(
        f, std::string_view(reinterpret_cast<const char*>(data), size), e));
  }
  PacketReader reader;
  std::string error;
  if (!reader.Open(path, error)) {
    Check(!error.empty());
    return 0;
  }
  PackedMessage m;
  SplitText split;
  for (int n = 0;; ++n) {
    const PacketReader::Next next = reader.Read(m, error);
    if (next == PacketReader::Next::kEnd) break;
    if (next == PacketReader::Next::kBad) {
      Check(!error.empty());
      break;
    }
    Check(m.to.size() <= kNameMax && m.from.size() <= kNameMax &&
          m.subject.size() <= kSubjectMax);
    Split(m.text, split);
    Check(split.body.empty() || split.body.back() == '\r');
    Check(split.body.size() <= m.text.size() + 1);
    std::vector<NetNode> again;
    for (const std::string& line : NetNodeLines(split.seen_by)) {
      Check(line.size() <= 79 - 9);
      ParseNetNodes(line, again);
    }
    Check(again == split.seen_by);
    OriginAddress(split.body);
  }
  return 0;
}
