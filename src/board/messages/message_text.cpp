#include "board/messages/message_text.h"

#include <optional>

#include "board/common/cp437.h"
#include "board/common/text_for_sysop.h"
#include "board/common/utf8.h"
#include "platform/line_ends.h"

namespace nuvarion::board {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// ASCII letters only, inline: a listing asks this of every message.
bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const char x =
        a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 32) : a[i];
    const char y =
        b[i] >= 'a' && b[i] <= 'z' ? static_cast<char>(b[i] - 32) : b[i];
    if (x != y) return false;
  }
  return true;
}

std::string Decode(std::string_view text, Charset charset, bool multiline) {
  const std::string lf = multiline ? platform::LfLineEnds(text) : std::string();
  const std::string_view bytes = multiline ? std::string_view(lf) : text;
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    char32_t cp;
    if (charset == Charset::kUtf8) {
      cp = NextUtf8(bytes, i).value_or(kReplacement);
    } else {
      const uint8_t b = static_cast<uint8_t>(bytes[i++]);
      cp = charset == Charset::kCp437 ? Cp437ToUnicode(b) : b;
    }
    if (multiline && cp == '\n') {
      out += '\n';
    } else if (multiline && cp == '\t') {
      out += '\t';
    } else {
      AppendSysopChar(out, cp);  // controls, C1 included, as \xNN
    }
  }
  return out;
}

}  // namespace

std::optional<Charset> KludgeCharset(std::string_view v) {
  size_t colon = v.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view key = v.substr(0, colon);
  if (!SameNoCase(key, "CHRS") && !SameNoCase(key, "CHARSET"))
    return std::nullopt;
  std::string_view id = v.substr(colon + 1);
  while (!id.empty() && id.front() == ' ') id.remove_prefix(1);
  id = id.substr(0, id.find(' '));
  if (SameNoCase(id, "UTF-8") || SameNoCase(id, "UTF8")) return Charset::kUtf8;
  if (SameNoCase(id, "LATIN-1") || SameNoCase(id, "ISO-8859-1"))
    return Charset::kLatin1;
  return Charset::kCp437;  // CP437, IBMPC and anything unknown
}

namespace {

template <typename Subfields>
Charset FirstCharset(const Subfields& subfields) {
  for (const auto& s : subfields) {
    if (s.id != jam::subfield::kFtsKludge) continue;
    if (const auto cs = KludgeCharset(s.data)) return *cs;
  }
  return Charset::kCp437;
}

}  // namespace

Charset MessageCharset(const jam::Message& m) {
  return FirstCharset(m.subfields);
}

Charset MessageCharset(const std::vector<jam::SubfieldView>& subfields) {
  return FirstCharset(subfields);
}

std::string FieldToUtf8(std::string_view bytes, Charset charset) {
  return Decode(bytes, charset, false);
}

std::string TextToUtf8(std::string_view bytes, Charset charset) {
  return Decode(bytes, charset, true);
}

}  // namespace nuvarion::board
