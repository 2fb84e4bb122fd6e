// The text of a packed message as FTS-0004 and FTS-4001 have it: an AREA
// line for echomail, kludge lines (0x01 ...), the body with its tear and
// origin lines, then SEEN-BY lines and ^APATH lines. Split apart for the
// tosser, put together for the scanner.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/records.h"

namespace nuvarion::board::ftn {

// A 2-D address, as SEEN-BY and PATH list them.
struct NetNode {
  uint16_t net = 0, node = 0;
  auto operator<=>(const NetNode&) const = default;
};

// "280/1 2 234/6": a net written once for the nodes after it. Words that
// are no address are passed over.
void ParseNetNodes(std::string_view text, std::vector<NetNode>& out);

// The list as lines of at most 79 characters, each "prefix" and the
// addresses, a net written only where it changes within the line.
std::vector<std::string> NetNodeLines(const std::vector<NetNode>& nodes);

struct SplitText {
  std::string area;                  // "" for netmail
  std::vector<std::string> kludges;  // without the 0x01; PATH not among them
  // Every other line, each ending in CR: a view into the text split when
  // those lines lie there in one run (as they do), else into body_store.
  std::string_view body;
  std::string body_store;
  std::vector<NetNode> seen_by, path;
};

// Into `out`, whose strings and lists are reused.
void Split(std::string_view text, SplitText& out);

// The address of the origin line at the end of an echomail body
// (" * Origin: text (2:280/1)"); nullopt when there is none.
std::optional<host::NetAddress> OriginAddress(std::string_view body);

// True when the last line of the body that is not blank is an origin line.
bool HasOriginLine(std::string_view body);

}  // namespace nuvarion::board::ftn
