// DOS-style names on a POSIX file system. A backslash is a separator; where a
// name does not exist as written, each component is matched without regard
// to letter case, since boards moved from DOS have upper-case names. A
// component with bytes from 0x80 on that still matches nothing is tried in
// its UTF-8 form too: the module's names are code page 437 (a UTF-8 sysop
// file is read as code page 437 whole), while a Linux disk holds UTF-8 names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace nuvarion::platform {

// How a code page 437 name is spelt in UTF-8. The platform knows no
// character set: the board installs its one table (board/common/cp437.cpp).
// Until then (nullptr) names are tried as written only.
using Utf8Spelling = std::string (*)(std::string_view cp437);
void SetUtf8Spelling(Utf8Spelling spelling);

// Backslashes become slashes; nothing else changes.
std::string ToPosix(std::string_view dos_path);

// The existing file or directory the name denotes: the name as written when
// it exists, otherwise the first case-insensitive match of every component.
// When nothing matches, the name as written (with slashes).
std::string ResolveExisting(std::string_view dos_path);

// The name under which a file is to be created: the directory part resolved
// as above, the last component kept exactly as given (unless only its UTF-8
// form exists: then that).
std::string ResolveForCreate(std::string_view dos_path);

// A name the board itself opens or creates (a message base, its log): the
// existing entry when there is one (as ResolveExisting finds it); otherwise
// the directory part resolved and the last component in its UTF-8 form, the
// way a Linux disk names files.
std::string NameOnDisk(std::string_view dos_path);

// True when the name denotes an existing ordinary file.
bool FileExists(std::string_view dos_path);

// Deletes an ordinary file; true on success.
bool DeleteFile(std::string_view dos_path);

// The ordinary file the name denotes (resolved as above), or "" when it
// denotes nothing or something else. The name is a name, not a pattern.
std::string FindFile(std::string_view dos_name);

// The directory search with attribute 0 (find-first and find-next): every
// directory read on the board goes through it. The pattern's directory part
// is resolved as above; its last component is matched against each entry by
// WildcardMatch (platform/dos_wildcard.h: DOS 8.3 rules, letter case
// ignored). Only ordinary files are found (a link to one counts): never a
// directory, socket, FIFO, device, or a name that begins with a dot. The
// paths of the files found, sorted by name; none for a missing directory or
// an empty last component.
std::vector<std::string> FindFiles(std::string_view dos_pattern);

// True when the search above finds at least one file; stops at the first.
bool FindFirst(std::string_view dos_pattern);

}  // namespace nuvarion::platform
