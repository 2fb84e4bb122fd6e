#include "board/ftn/message_text.h"

#include "board/common/ftn_address.h"

namespace nuvarion::board::ftn {
namespace {

constexpr std::string_view kSeenBy = "SEEN-BY:";
constexpr std::string_view kPath = "PATH:";
constexpr std::string_view kOrigin = " * Origin: ";
constexpr size_t kLineMax = 79;

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
    s.remove_prefix(1);
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

bool TakeNumber(std::string_view& s, uint16_t& out) {
  unsigned long v = 0;
  size_t i = 0;
  while (i < s.size() && i < 6 && s[i] >= '0' && s[i] <= '9')
    v = v * 10 + static_cast<unsigned long>(s[i++] - '0');
  if (i == 0 || v > 65535) return false;
  out = static_cast<uint16_t>(v);
  s.remove_prefix(i);
  return true;
}

// The last line of the body that is not blank.
std::string_view LastLine(std::string_view body) {
  while (!body.empty()) {
    while (!body.empty() && (body.back() == '\r' || body.back() == '\n'))
      body.remove_suffix(1);
    const size_t start = body.rfind('\r');
    const std::string_view line =
        start == std::string_view::npos ? body : body.substr(start + 1);
    if (!Trimmed(line).empty()) return line;
    body = start == std::string_view::npos ? std::string_view()
                                           : body.substr(0, start);
  }
  return {};
}

}  // namespace

void ParseNetNodes(std::string_view text, std::vector<NetNode>& out) {
  uint16_t net = 0;
  bool have_net = false;
  while (!text.empty()) {
    const size_t start = text.find_first_not_of(" \t");
    if (start == std::string_view::npos) break;
    text.remove_prefix(start);
    const size_t end = std::min(text.find_first_of(" \t"), text.size());
    std::string_view word = text.substr(0, end);
    text.remove_prefix(end);
    // A zone or a point in a 2-D list is dropped as other tossers do.
    if (const size_t colon = word.find(':'); colon != std::string_view::npos)
      word.remove_prefix(colon + 1);
    if (const size_t dot = word.find('.'); dot != std::string_view::npos)
      word = word.substr(0, dot);
    uint16_t a = 0, b = 0;
    std::string_view w = word;
    if (!TakeNumber(w, a)) continue;
    if (!w.empty() && w.front() == '/') {
      w.remove_prefix(1);
      if (!TakeNumber(w, b) || !w.empty()) continue;
      net = a;
      have_net = true;
      out.push_back({a, b});
    } else if (w.empty() && have_net) {
      out.push_back({net, a});
    }
  }
}

std::vector<std::string> NetNodeLines(const std::vector<NetNode>& nodes) {
  std::vector<std::string> lines;
  std::string line;
  uint16_t net = 0;
  for (const NetNode& n : nodes) {
    std::string word = std::to_string(n.node);
    const bool new_net = line.empty() || n.net != net;
    if (new_net) word = std::to_string(n.net) + "/" + word;
    // 9 for "SEEN-BY: ", the longer prefix.
    if (!line.empty() && 9 + line.size() + 1 + word.size() > kLineMax) {
      lines.push_back(line);
      line.clear();
      word = std::to_string(n.net) + "/" + std::to_string(n.node);
    }
    if (!line.empty()) line += ' ';
    line += word;
    net = n.net;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

void Split(std::string_view text, SplitText& out) {
  out.area.clear();
  out.body_store.clear();
  const char* run = nullptr;  // the body lines met so far, in the text
  size_t run_size = 0;
  bool stored = false;
  out.seen_by.clear();
  out.path.clear();
  size_t kludges = 0;
  bool first = true;
  while (!text.empty()) {
    size_t end = text.find('\r');
    const bool has_cr = end != std::string_view::npos;
    std::string_view line = has_cr ? text.substr(0, end) : text;
    text.remove_prefix(has_cr ? end + 1 : text.size());
    // A LF after the CR, as some writers add, is no part of the next line.
    const bool has_lf = !text.empty() && text.front() == '\n';
    if (has_lf) text.remove_prefix(1);
    if (first && line.starts_with("AREA:")) {
      out.area = std::string(Trimmed(line.substr(5)));
      first = false;
      continue;
    }
    first = false;
    if (!line.empty() && line.front() == '\x01') {
      line.remove_prefix(1);
      if (line.starts_with(kPath)) {
        ParseNetNodes(line.substr(kPath.size()), out.path);
      } else {
        if (kludges == out.kludges.size()) out.kludges.emplace_back();
        out.kludges[kludges++].assign(line.data(), line.size());
      }
      continue;
    }
    if (!out.area.empty() && line.starts_with(kSeenBy)) {
      ParseNetNodes(line.substr(kSeenBy.size()), out.seen_by);
      continue;
    }
    if (!stored && has_cr && !has_lf &&
        (run == nullptr || run + run_size == line.data())) {
      if (run == nullptr) run = line.data();
      run_size += line.size() + 1;
      continue;
    }
    if (!stored) {
      if (run != nullptr) out.body_store.assign(run, run_size);
      stored = true;
    }
    out.body_store.append(line);
    out.body_store += '\r';
  }
  out.kludges.resize(kludges);
  out.body = stored ? std::string_view(out.body_store)
                    : std::string_view(run == nullptr ? "" : run, run_size);
}

std::optional<host::NetAddress> OriginAddress(std::string_view body) {
  const std::string_view line = LastLine(body);
  if (!line.starts_with(kOrigin)) return std::nullopt;
  const size_t open = line.rfind('(');
  const size_t close = line.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos ||
      close < open)
    return std::nullopt;
  host::NetAddress a;
  if (!ParseNetAddress(Trimmed(line.substr(open + 1, close - open - 1)), a))
    return std::nullopt;
  return a;
}

bool HasOriginLine(std::string_view body) {
  return LastLine(body).starts_with(kOrigin);
}

}  // namespace nuvarion::board::ftn
