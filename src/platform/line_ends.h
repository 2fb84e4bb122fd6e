// Line ends between the board's texts ('\n') and the files and terminals
// that want DOS line ends (CR LF). Text streams (text_file.h) do this on
// their own, byte by byte, as DOS does; these are for texts held whole.
#pragma once

#include <string>
#include <string_view>

namespace nuvarion::platform {

// Every LF that does not already follow a CR becomes CR LF, so a text that
// holds CR LF already comes out as it went in. Lone CRs stay.
std::string CrLfLineEnds(std::string_view text);

// CR LF, and a CR on its own, become LF.
std::string LfLineEnds(std::string_view text);

}  // namespace nuvarion::platform
