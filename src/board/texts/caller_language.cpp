#include "board/texts/caller_language.h"

#include <memory>

#include "board/texts/catalogue_file.h"
#include "platform/file_names.h"

namespace nuvarion::board {

void UseCallerLanguage(const BoardConfig& config, std::string_view language) {
  const std::string path = CataloguePath(
      config.language_dir, language.empty() ? config.language : language);
  // A catalogue that is missing or unreadable leaves the caller with
  // English; `nuvarion check` tells the sysop.
  CatalogueFile file;
  if (platform::StatOf(path).kind != platform::FileKind::kRegular ||
      !LoadCatalogue(path, file)) {
    UseCallerTexts(nullptr);
    return;
  }
  UseCallerTexts(std::make_shared<const Catalogue>(std::move(file.texts)));
}

}  // namespace nuvarion::board
