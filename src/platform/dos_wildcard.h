// The name test of the DOS directory search (find-first), applied to POSIX
// names. A pure function of two strings: the file system is dos_path's.
#pragma once

#include <string_view>

namespace nuvarion::platform {

// True when `name` matches the DOS wildcard `pattern`, as find-first matches
// a name against its 8.3 pattern:
// - pattern and name are each split at their LAST dot into a name part and
//   an extension part (no dot: an empty extension), and the two parts are
//   matched separately;
// - `?` matches one character, or nothing once the name's part has ended
//   (`RULES?.TXT` finds `RULES.TXT`, `?.TXT` does not find `AB.TXT`);
// - `*` matches the rest of its part; what follows it within that part is
//   ignored (`R*S.TXT` is `R*.TXT`);
// - a pattern without a dot asks for a name without an extension (`RULES`,
//   like `RULES.`, finds the file `RULES` and not `RULES.TXT`), except that a
//   `*` in it takes the extension too: `*` is `*.*` and `R*` is `R*.*`;
//   `*.` finds only names without an extension;
// - letter case is ignored (ASCII letters; other bytes compare as they are).
// POSIX names longer than 8.3 are not cut down: each part is matched whole,
// so `*.HTML` finds `INDEX.HTML` and `????????.TXT` does not find the
// twelve-character name part of `RULEBOOK2024.TXT`. A `*` or `?` in the name
// is an ordinary character. Which entries a search offers to this test
// (ordinary files only, no dot-names) is the search's business.
bool WildcardMatch(std::string_view pattern, std::string_view name);

}  // namespace nuvarion::platform
