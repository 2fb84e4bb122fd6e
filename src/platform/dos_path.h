// DOS-style names on a POSIX file system. A backslash is a separator; where a
// name does not exist as written, each component is matched without regard
// to letter case, since boards moved from DOS have upper-case names.
#pragma once

#include <string>
#include <string_view>

namespace nuvarion::platform {

// Backslashes become slashes; nothing else changes.
std::string ToPosix(std::string_view dos_path);

// The existing file or directory the name denotes: the name as written when
// it exists, otherwise the first case-insensitive match of every component.
// When nothing matches, the name as written (with slashes).
std::string ResolveExisting(std::string_view dos_path);

// The name under which a file is to be created: the directory part resolved
// as above, the last component kept exactly as given.
std::string ResolveForCreate(std::string_view dos_path);

// True when the name denotes an existing ordinary file.
bool FileExists(std::string_view dos_path);

// Deletes an ordinary file; true on success.
bool DeleteFile(std::string_view dos_path);

// True when `name` matches the DOS wildcard `pattern` (* and ?), letter case
// ignored. "*.*" matches every name, with or without an extension.
bool WildcardMatch(std::string_view pattern, std::string_view name);

// The directory search with attribute 0: true when at least one ordinary
// file matches the pattern. Directories, sockets, devices and names that
// begin with a dot (hidden here) never match.
bool FindFirst(std::string_view dos_pattern);

}  // namespace nuvarion::platform
