#include "board/config/ini_file.h"

namespace nuvarion::board {

std::string_view TrimIniBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
    s.remove_prefix(1);
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

namespace {

// The value without a comment that follows it after white space.
std::string_view WithoutComment(std::string_view value) {
  for (size_t i = 1; i < value.size(); ++i) {
    if (value[i] == ';' && (value[i - 1] == ' ' || value[i - 1] == '\t'))
      return value.substr(0, i);
  }
  return value;
}

}  // namespace

IniFile IniFile::Parse(std::string_view text, Comments comments) {
  IniFile ini;
  size_t eof = text.find('\x1A');
  if (eof != std::string_view::npos) text = text.substr(0, eof);
  std::string section;
  int line_no = 0;
  while (!text.empty()) {
    size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text =
        nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    ++line_no;
    line = TrimIniBlanks(line);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      size_t close = line.find(']');
      if (close != std::string_view::npos) {
        section = std::string(TrimIniBlanks(line.substr(1, close - 1)));
        ini.sections_.push_back(section);
        ini.section_lines_.push_back(line_no);
        continue;
      }
    }
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view key = TrimIniBlanks(line.substr(0, eq));
    if (key.empty()) continue;
    std::string_view value = line.substr(eq + 1);
    if (comments == Comments::kAfterWhiteSpace) value = WithoutComment(value);
    value = TrimIniBlanks(value);
    ini.entries_.push_back(
        IniEntry{section, std::string(key), std::string(value), line_no});
  }
  return ini;
}

bool IniFile::Load(const std::string& path, IniFile& out, Comments comments) {
  std::string text;
  std::vector<UnmappedChar> unmapped;
  if (!ReadSysopText(path, text, &unmapped)) return false;
  out = Parse(text, comments);
  out.unmapped_ = std::move(unmapped);
  return true;
}

const std::string* IniFile::Find(std::string_view key) const {
  for (const IniEntry& e : entries_) {
    if (e.key == key) return &e.value;
  }
  return nullptr;
}

const std::string* IniFile::Find(std::string_view section,
                                 std::string_view key) const {
  for (const IniEntry& e : entries_) {
    if (e.section == section && e.key == key) return &e.value;
  }
  return nullptr;
}

const IniEntry* IniFile::FindEntry(std::string_view section,
                                   std::string_view key) const {
  for (const IniEntry& e : entries_) {
    if (e.section == section && e.key == key) return &e;
  }
  return nullptr;
}

int IniFile::SectionLine(std::string_view section) const {
  for (size_t i = 0; i < sections_.size(); ++i) {
    if (sections_[i] == section) return section_lines_[i];
  }
  return 0;
}

}  // namespace nuvarion::board
