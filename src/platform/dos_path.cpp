#include "platform/dos_path.h"

#include <strings.h>

#include <algorithm>
#include <vector>

#include "platform/dos_wildcard.h"
#include "platform/env.h"

namespace nuvarion::platform {
namespace {

// A dangling link exists too: it is a name in its folder.
bool Exists(const std::string& path) {
  FileInfo info;
  return CurrentEnv().LinkStat(path, info) == 0;
}

bool IsRegular(const std::string& path) {
  FileInfo info;
  return CurrentEnv().Stat(path, info) == 0 && info.kind == FileKind::kRegular;
}

std::vector<std::string> Split(const std::string& path) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : path) {
    if (c == '/') {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  parts.push_back(cur);
  return parts;
}

// Search attributes beyond attribute 0, as DOS numbers them: what a search
// admits besides ordinary files. Names that begin with a dot are hidden;
// sockets, FIFOs, devices and dangling links count as system entries.
constexpr unsigned kHidden = 0x02;
constexpr unsigned kSystem = 0x04;
constexpr unsigned kDirectory = 0x10;
constexpr unsigned kAnyEntry = kHidden | kSystem | kDirectory;

unsigned AttributesOf(const std::string& path, const std::string& name) {
  unsigned attributes = name[0] == '.' ? kHidden : 0;
  FileInfo info;
  if (CurrentEnv().Stat(path, info) != 0) return attributes | kSystem;
  if (info.kind == FileKind::kDirectory) return attributes | kDirectory;
  if (info.kind != FileKind::kRegular) return attributes | kSystem;
  return attributes;
}

// The one directory search of the board: the names of the entries of `dir`
// ("" is the working directory) that `matches` accepts and whose attributes
// are all within `allowed`, sorted by name so that the first is the same on
// every run. "." and ".." are never entries. `first_only` stops at the first
// entry found (readdir order).
template <typename Matches>
std::vector<std::string> Search(const std::string& dir, unsigned allowed,
                                Matches matches, bool first_only = false) {
  std::vector<std::string> found;
  const std::string opened = dir.empty() ? "." : dir;
  std::vector<std::string> names;
  if (CurrentEnv().List(opened, names) != 0) return found;
  const std::string prefix = opened == "/" ? "/" : opened + "/";
  for (std::string& name : names) {
    if (name.empty() || !matches(std::string_view(name))) continue;
    if ((AttributesOf(prefix + name, name) & ~allowed) != 0) continue;
    found.push_back(std::move(name));
    if (first_only) break;
  }
  std::sort(found.begin(), found.end());
  return found;
}

Utf8Spelling utf8_spelling = nullptr;

// The name's UTF-8 form when it differs (bytes from 0x80 on), else "".
std::string Utf8FormOf(const std::string& name) {
  if (utf8_spelling == nullptr ||
      std::none_of(name.begin(), name.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 0x80;
      }))
    return "";
  std::string utf8 = utf8_spelling(name);
  return utf8 == name ? "" : utf8;
}

std::string In(const std::string& dir, const std::string& name) {
  return dir.empty() ? name : (dir == "/" ? "/" : dir + "/") + name;
}

// The entry of `dir` whose name equals `name`, as written or ignoring letter
// case, or "" when there is none. Wildcards here are plain characters.
std::string FindInDir(const std::string& dir, const std::string& name) {
  if (Exists(In(dir, name))) return name;
  std::vector<std::string> found =
      Search(dir, kAnyEntry, [&name](std::string_view entry) {
        return entry.size() == name.size() &&
               ::strncasecmp(entry.data(), name.data(), name.size()) == 0;
      });
  return found.empty() ? "" : found.front();
}

// The entry `name` denotes in `dir`: as written, in any letter case, then in
// its UTF-8 form; `name` itself when there is none.
std::string MatchInDir(const std::string& dir, const std::string& name) {
  if (name.empty() || name == "." || name == "..") return name;
  if (std::string found = FindInDir(dir, name); !found.empty()) return found;
  if (const std::string utf8 = Utf8FormOf(name); !utf8.empty()) {
    if (std::string found = FindInDir(dir, utf8); !found.empty()) return found;
  }
  return name;
}

// The last component of a name to create: as given, unless only its UTF-8
// form exists (a file named in a UTF-8 sysop file, made by the sysop).
std::string CreateInDir(const std::string& dir, const std::string& name) {
  const std::string utf8 = Utf8FormOf(name);
  if (utf8.empty() || Exists(In(dir, name)) || !Exists(In(dir, utf8)))
    return name;
  return utf8;
}

std::string Resolve(const std::string& posix, bool keep_last) {
  if (posix.empty() || Exists(posix)) return posix;
  std::vector<std::string> parts = Split(posix);
  std::string dir;
  bool absolute = !posix.empty() && posix[0] == '/';
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    if (i == 0 && absolute) {
      dir.assign(1, '/');  // not = "/": g++ 12 warns falsely (-Wrestrict)
      continue;
    }
    if (part.empty()) continue;
    bool last = i + 1 == parts.size();
    std::string lookup_dir = dir == "/" ? "/" : dir;
    std::string name = (last && keep_last) ? CreateInDir(lookup_dir, part)
                                           : MatchInDir(lookup_dir, part);
    if (dir.empty()) {
      dir = name;
    } else if (dir == "/") {
      dir = "/" + name;
    } else {
      dir += "/" + name;
    }
  }
  // A trailing separator in the input stays.
  if (!posix.empty() && posix.back() == '/' && dir != "/") dir += "/";
  return dir;
}

// The directory part of a search pattern, resolved, and its last component.
struct SearchPlace {
  std::string dir;  // "" for the working directory
  std::string pattern;
};

SearchPlace PlaceOf(std::string_view dos_pattern) {
  const std::string posix = ToPosix(dos_pattern);
  const size_t slash = posix.rfind('/');
  if (slash == std::string::npos) return {"", posix};
  return {slash == 0 ? "/" : Resolve(posix.substr(0, slash), false),
          posix.substr(slash + 1)};
}

std::vector<std::string> SearchFiles(std::string_view dos_pattern,
                                     bool first_only) {
  const SearchPlace place = PlaceOf(dos_pattern);
  if (place.pattern.empty()) return {};
  std::vector<std::string> names = Search(
      place.dir, 0,
      [&place](std::string_view entry) {
        return WildcardMatch(place.pattern, entry);
      },
      first_only);
  const std::string prefix =
      place.dir.empty() ? "" : (place.dir == "/" ? "/" : place.dir + "/");
  for (std::string& n : names) n = prefix + n;
  return names;
}

}  // namespace

void SetUtf8Spelling(Utf8Spelling spelling) { utf8_spelling = spelling; }

std::string ToPosix(std::string_view dos_path) {
  std::string out(dos_path);
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return out;
}

std::string ResolveExisting(std::string_view dos_path) {
  return Resolve(ToPosix(dos_path), false);
}

std::string ResolveForCreate(std::string_view dos_path) {
  return Resolve(ToPosix(dos_path), true);
}

std::string NameOnDisk(std::string_view dos_path) {
  const std::string found = ResolveExisting(dos_path);
  if (Exists(found)) return found;
  const std::string made = ResolveForCreate(dos_path);
  const size_t slash = made.rfind('/');
  const std::string dir =
      slash == std::string::npos ? "" : made.substr(0, slash + 1);
  const std::string last = made.substr(dir.size());
  const std::string utf8 = Utf8FormOf(last);
  return utf8.empty() ? made : dir + utf8;
}

bool FileExists(std::string_view dos_path) {
  return IsRegular(ResolveExisting(dos_path));
}

bool DeleteFile(std::string_view dos_path) {
  std::string path = ResolveExisting(dos_path);
  if (!IsRegular(path)) return false;
  return CurrentEnv().Remove(path) == 0;
}

std::string FindFile(std::string_view dos_name) {
  std::string path = ResolveExisting(dos_name);
  return IsRegular(path) ? path : std::string();
}

std::vector<std::string> FindFiles(std::string_view dos_pattern) {
  return SearchFiles(dos_pattern, false);
}

bool FindFirst(std::string_view dos_pattern) {
  return !SearchFiles(dos_pattern, true).empty();
}

}  // namespace nuvarion::platform
