// What a caller's line may carry, through the whole input path: the telnet
// decoder, the key decoder (UTF-8 and escape sequences), the line editor,
// and the line cleaner of scripted sessions. However hostile the bytes,
// only printable code page 437 characters come out as text, and a line
// gives the same answer in line mode as typed on a terminal.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "board/terminal/keys.h"
#include "board/terminal/line_editor.h"
#include "board/terminal/line_io.h"
#include "board/terminal/telnet.h"

namespace {

bool Printable(uint8_t c) { return c >= 0x20 && c != 0x7F && c != 0xFF; }

void CheckText(std::string_view text, size_t max) {
  if (text.size() > max) std::abort();
  for (char c : text) {
    if (!Printable(static_cast<uint8_t>(c))) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace nuvarion::board;
  if (size < 2) return 0;
  // The first byte picks the field: its length and input mode, and whether
  // the terminal speaks code page 437.
  const int max_length = data[0] % 30;
  const int mode = (data[0] / 30) % 5;
  const bool cp437 = (data[1] & 1) != 0;
  const std::string_view line(reinterpret_cast<const char*>(data + 2),
                              size - 2);

  TelnetDecoder telnet;
  std::string greeting = telnet.Greeting();
  std::string bytes, reply;
  // Fed in two pieces so that a sequence split across reads is exercised.
  const size_t cut = line.size() / 3;
  telnet.Feed(line.substr(0, cut), bytes, reply);
  telnet.Feed(line.substr(cut), bytes, reply);
  if (bytes.size() > line.size()) std::abort();
  if (reply.size() > 3 * line.size() + 16) std::abort();

  KeyDecoder keys(cp437);
  LineEditor editor(max_length, mode);
  std::vector<Key> got;
  std::string echo;
  for (char c : bytes) {
    got.clear();
    keys.Feed(static_cast<uint8_t>(c), got);
    for (const Key& k : got) {
      if (k.kind == KeyKind::kChar && !Printable(k.ch)) std::abort();
      if (editor.Apply(k, echo)) {
        CheckText(editor.text(), static_cast<size_t>(max_length));
        editor = LineEditor(max_length, mode);
      }
    }
  }
  CheckText(editor.text(), static_cast<size_t>(max_length));
  if (editor.cursor() > editor.text().size()) std::abort();

  const std::string cleaned = CleanAnswer(line, max_length, mode, cp437);
  CheckText(cleaned, static_cast<size_t>(max_length));

  // A line without line ends, typed on a terminal and ended with Enter,
  // gives the answer line mode gives.
  if (line.find_first_of("\r\n") == std::string_view::npos) {
    KeyDecoder typed(cp437);
    LineEditor field(max_length, mode);
    got.clear();
    for (char c : line) typed.Feed(static_cast<uint8_t>(c), got);
    typed.Feed('\r', got);
    for (const Key& k : got) {
      if (field.Apply(k, echo)) break;
    }
    if (field.text() != cleaned) std::abort();
  }
  return 0;
}
