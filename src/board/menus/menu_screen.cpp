// Menu function 15: a screen file from the board's text directory.
#include <string>
#include <string_view>

#include "board/common/text_from_sysop.h"
#include "board/menus/menu.h"
#include "platform/dos_path.h"
#include "platform/text_file.h"

namespace nuvarion::board {
namespace {

// The name comes from an INI file the sysop (or whoever can edit it) wrote.
// It names a file inside the text directory and nothing else: no separator,
// no parent-directory step, no byte that a C path would cut off.
bool IsPlainScreenName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of(std::string_view("/\\\0", 3)) ==
         std::string_view::npos;
}

}  // namespace

void MenuShowScreen(MenuContext& ctx, std::string_view name) {
  const std::string shown(name);
  if (!IsPlainScreenName(name)) {
    ctx.log("Screen \"" + shown +
            "\" refused: a screen name may not hold a "
            "path");
    return;
  }
  for (const char* ext : kScreenExtensions) {
    const std::string candidate = ctx.config.text_dir + shown + ext;
    if (!platform::FileExists(candidate)) continue;
    // Everything from a Ctrl-Z on (a SAUCE record of ANSI art) is not
    // part of the picture; a screen drawn in UTF-8 is shown as code page
    // 437, like every other.
    std::string bytes;
    if (!ReadSysopText(candidate, bytes)) {
      ctx.log("Screen " + platform::ResolveExisting(candidate) +
              " cannot be read");
      return;
    }
    ctx.io.WriteScreen(bytes);
    return;
  }
  ctx.log("Screen " + shown + " not found in " + ctx.config.text_dir +
          " (tried the name, .ANS, .AVT and .ASC)");
}

}  // namespace nuvarion::board
