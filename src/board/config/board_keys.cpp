#include "board/config/board_keys.h"

#include <strings.h>

namespace nuvarion::board {

bool IsAreaSection(std::string_view section) {
  return section.size() > kAreaSectionPrefix.size() &&
         ::strncasecmp(section.data(), kAreaSectionPrefix.data(),
                       kAreaSectionPrefix.size()) == 0;
}

bool IsValidationSection(std::string_view section) {
  return section.size() > kValidationSectionPrefix.size() &&
         ::strncasecmp(section.data(), kValidationSectionPrefix.data(),
                       kValidationSectionPrefix.size()) == 0;
}

const BoardKey* FindBoardKey(BoardSection section, std::string_view name) {
  for (const BoardKey* k : kBoardKeys) {
    if (k->section == section && name == k->name) return k;
  }
  return nullptr;
}

}  // namespace nuvarion::board
