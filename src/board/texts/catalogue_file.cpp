#include "board/texts/catalogue_file.h"

#include <algorithm>

#include "board/common/cp437.h"
#include "board/config/ini_file.h"
#include "platform/dos_path.h"

namespace nuvarion::board {
namespace {

std::string Unescape(std::string_view value) {
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
    value = value.substr(1, value.size() - 2);
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) {
      if (value[i + 1] == 'n') {
        out += '\n';
        ++i;
        continue;
      }
      if (value[i + 1] == '\\') {
        out += '\\';
        ++i;
        continue;
      }
    }
    out += value[i];
  }
  return out;
}

// Control bytes would be colour codes and waits on the caller's line.
bool HasControlByte(std::string_view text) {
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 && c != '\n') return true;
  }
  return false;
}

}  // namespace

CatalogueFile ParseCatalogue(std::string_view cp437) {
  CatalogueFile file;
  std::vector<int> given(kTextCount, 0);
  int number = 0;
  for (size_t start = 0; start < cp437.size();) {
    size_t end = cp437.find('\n', start);
    if (end == std::string_view::npos) end = cp437.size();
    const std::string_view line =
        TrimIniBlanks(cp437.substr(start, end - start));
    start = end + 1;
    ++number;
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      file.problems.push_back(
          {number, "",
           "not a text: a line is KEY = text, a comment starts with ;"});
      continue;
    }
    const std::string key(TrimIniBlanks(line.substr(0, eq)));
    const TextEntry* entry = FindTextKey(key);
    if (entry == nullptr) {
      file.problems.push_back({number, key, "unknown text " + key});
      continue;
    }
    const auto i = static_cast<size_t>(entry->id);
    if (given[i] != 0) {
      file.problems.push_back({number, key,
                               key + " is given again (first on line " +
                                   std::to_string(given[i]) +
                                   "); the first one counts"});
      continue;
    }
    given[i] = number;
    file.given[i] = true;
    std::string text = Unescape(TrimIniBlanks(line.substr(eq + 1)));
    if (HasControlByte(text)) {
      file.problems.push_back(
          {number, key, key + " holds a control character; English is shown"});
      continue;
    }
    file.texts.Set(entry->id, std::move(text));
  }
  const std::string_view yes = file.texts.Get(TextId::kYesKey);
  const std::string_view no = file.texts.Get(TextId::kNoKey);
  if (yes.size() != 1 || no.size() != 1 || file.texts.IsYesKey(no[0])) {
    const int line = std::max(given[static_cast<size_t>(TextId::kYesKey)],
                              given[static_cast<size_t>(TextId::kNoKey)]);
    file.problems.push_back(
        {line, "YesKey",
         "YesKey and NoKey must be one character each and differ; the "
         "English keys Y and N are taken"});
    Catalogue fixed;
    for (const TextEntry& e : TextEntries()) {
      if (e.id == TextId::kYesKey || e.id == TextId::kNoKey ||
          e.id == TextId::kYesNoDefaultYes || e.id == TextId::kYesNoDefaultNo)
        continue;
      if (file.texts.Has(e.id))
        fixed.Set(e.id, std::string(file.texts.Get(e.id)));
    }
    file.texts = std::move(fixed);
  }
  return file;
}

bool LoadCatalogue(const std::string& path, CatalogueFile& file) {
  std::string cp437;
  std::vector<UnmappedChar> unmapped;
  if (!ReadSysopText(path, cp437, &unmapped)) return false;
  file = ParseCatalogue(cp437);
  file.unmapped = std::move(unmapped);
  return true;
}

std::string CataloguePath(const std::string& language_dir,
                          std::string_view language) {
  return platform::ResolveExisting(language_dir + Cp437ToUtf8(language) +
                                   ".ini");
}

std::string CatalogueFileText(const Catalogue& texts,
                              std::string_view heading) {
  std::string out(heading);
  for (const TextEntry& e : TextEntries()) {
    const std::string_view text = texts.Get(e.id);
    std::string value;
    for (char c : text) {
      if (c == '\n') {
        value += "\\n";
      } else if (c == '\\') {
        value += "\\\\";
      } else {
        value += c;
      }
    }
    const bool quote =
        !value.empty() &&
        (value.front() == ' ' || value.back() == ' ' || value.front() == '"');
    out += std::string(e.key) + " = " + (quote ? "\"" + value + "\"" : value) +
           "\n";
  }
  return out;
}

std::vector<std::string_view> MissingTexts(const CatalogueFile& file) {
  std::vector<std::string_view> missing;
  for (const TextEntry& e : TextEntries())
    if (!file.given[static_cast<size_t>(e.id)]) missing.push_back(e.key);
  return missing;
}

}  // namespace nuvarion::board
