// Messages read back from a JAM base, made fit for a UTF-8 terminal: texts
// are decoded by the message's CHRS kludge (code page 437 when it has none),
// CR line ends become newlines, and control bytes are shown as \xNN
// (board/common/text_for_sysop.h), so no text from the network can drive the
// sysop's terminal.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/messages/jam/jam_format.h"

namespace nuvarion::board {

enum class Charset { kCp437, kLatin1, kUtf8 };

// The character set a message declares in its CHRS (or CHARSET) kludge.
Charset MessageCharset(const jam::Message& message);
Charset MessageCharset(const std::vector<jam::SubfieldView>& subfields);
// The character set one kludge names when it is a CHRS (or CHARSET) kludge.
std::optional<Charset> KludgeCharset(std::string_view kludge);

// One header field on one line: line ends are shown as \x0d like other
// control bytes.
std::string FieldToUtf8(std::string_view bytes, Charset charset);

// The text with its line ends as '\n'; tabs are kept.
std::string TextToUtf8(std::string_view bytes, Charset charset);

}  // namespace nuvarion::board
