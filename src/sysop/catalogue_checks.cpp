// The catalogues of the board's texts (board/texts/catalogue_file.h): every
// file of the language folder read as the board reads it, with the texts it
// lacks and the entries the board does not know, and the languages whose
// callers would meet English for want of a catalogue.
#include <algorithm>
#include <cctype>

#include "board/common/cp437.h"
#include "board/texts/catalogue_file.h"
#include "platform/env.h"
#include "platform/file_names.h"
#include "sysop/check_context.h"

namespace nuvarion::sysop {
namespace {

constexpr std::string_view kExtension = ".ini";

bool IsCatalogueName(const std::string& name) {
  if (name.empty() || name.front() == '.' || name.size() <= kExtension.size())
    return false;
  std::string end = name.substr(name.size() - kExtension.size());
  std::transform(end.begin(), end.end(), end.begin(), [](unsigned char c) {
    return static_cast<char>(std::tolower(c));
  });
  return end == kExtension;
}

std::string Joined(const std::vector<std::string_view>& keys) {
  std::string out;
  for (size_t i = 0; i < keys.size(); ++i) {
    if (i > 0) out += i + 1 == keys.size() ? " and " : ", ";
    out += keys[i];
  }
  return out;
}

// Texts shown before the terminal's code page is known go out as ASCII.
void CheckAsciiOnly(CheckContext& ctx, const std::string& shown,
                    const board::CatalogueFile& file) {
  for (board::TextId id :
       {board::TextId::kCodePageQuestion, board::TextId::kCodePageChoice}) {
    if (!file.texts.Has(id)) continue;
    const std::string_view text = file.texts.Get(id);
    if (std::any_of(text.begin(), text.end(), [](char c) {
          return static_cast<unsigned char>(c) >= 0x80;
        }))
      ctx.Add(Severity::kWarning, shown, 0,
              std::string(board::TextEntries()[static_cast<size_t>(id)].key),
              "This text is shown before the board knows the terminal's code "
              "page, so every character beyond ASCII is shown as ?.");
  }
}

void CheckCatalogue(CheckContext& ctx, const std::string& path) {
  const std::string shown = ctx.Shown(path);
  board::CatalogueFile file;
  if (!board::LoadCatalogue(path, file)) {
    ctx.Add(Severity::kWarning, shown, 0, "",
            "The catalogue cannot be read, so its callers see the board's "
            "texts in English.");
    return;
  }
  CheckUnmapped(ctx, shown, file.unmapped);
  for (const board::CatalogueProblem& p : file.problems)
    ctx.Add(Severity::kWarning, shown, p.line, p.key, Utf8(p.text) + ".");
  if (const std::vector<std::string_view> missing = board::MissingTexts(file);
      !missing.empty())
    ctx.Add(Severity::kWarning, shown, 0, "",
            std::to_string(missing.size()) +
                (missing.size() == 1 ? " text is" : " texts are") +
                " missing and shown in English: " + Joined(missing) + ".");
  CheckAsciiOnly(ctx, shown, file);
}

}  // namespace

void CheckCatalogues(CheckContext& ctx,
                     const std::vector<std::string>& languages) {
  const board::BoardConfig& board = ctx.board();
  std::vector<std::string> names;
  if (platform::IsDirectory(board.language_dir) &&
      platform::CurrentEnv().List(board.language_dir, names) == 0) {
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      const std::string path = board.language_dir + name;
      if (!IsCatalogueName(name) || !platform::IsRegularFile(path)) continue;
      // The summary names the questionnaire's files; a catalogue joins
      // them only with something to say, so that a clean board reads as
      // it always did.
      const size_t before = ctx.problems().size();
      CheckCatalogue(ctx, path);
      if (ctx.problems().size() > before) ctx.NoteFileRead(ctx.Shown(path));
    }
  }
  // The board's own language may well be English without a catalogue.
  std::vector<std::string> spoken;
  spoken.reserve(languages.size() + 1);
  if (board.language != "English") spoken.push_back(board.language);
  spoken.insert(spoken.end(), languages.begin(), languages.end());
  for (const std::string& language : spoken) {
    if (platform::IsRegularFile(
            board::CataloguePath(board.language_dir, language)))
      continue;
    ctx.Add(Severity::kWarning, ctx.Shown(board.language_dir), 0, "",
            "No catalogue " + Utf8(language) + kExtension.data() +
                " for the language " + Quoted(language) +
                ": its callers see the board's texts in English.");
  }
}

}  // namespace nuvarion::sysop
