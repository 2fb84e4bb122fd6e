#include "platform/dos_path.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <vector>

namespace nuvarion::platform {
namespace {

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

bool IsRegular(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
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

// The entry of `dir` whose name equals `name` ignoring letter case, or `name`
// itself when there is none.
std::string MatchInDir(const std::string& dir, const std::string& name) {
  if (name.empty() || name == "." || name == "..") return name;
  std::string probe = dir.empty() ? name : dir + "/" + name;
  if (Exists(probe)) return name;
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return name;
  std::string found = name;
  while (dirent* e = ::readdir(d)) {
    if (::strcasecmp(e->d_name, name.c_str()) == 0) {
      found = e->d_name;
      break;
    }
  }
  ::closedir(d);
  return found;
}

std::string Resolve(const std::string& posix, bool keep_last) {
  if (posix.empty() || Exists(posix)) return posix;
  std::vector<std::string> parts = Split(posix);
  std::string dir;
  bool absolute = !posix.empty() && posix[0] == '/';
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    if (i == 0 && absolute) {
      dir = "/";
      continue;
    }
    if (part.empty()) continue;
    bool last = i + 1 == parts.size();
    std::string lookup_dir = dir == "/" ? "/" : dir;
    std::string name = (last && keep_last) ? part : MatchInDir(lookup_dir, part);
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

bool MatchFrom(std::string_view p, std::string_view n) {
  size_t pi = 0, ni = 0, star = std::string_view::npos, mark = 0;
  while (ni < n.size()) {
    // A star is a wildcard even where the name holds a star of its own.
    if (pi < p.size() && p[pi] == '*') {
      star = pi++;
      mark = ni;
    } else if (pi < p.size() &&
               (p[pi] == '?' ||
                std::tolower(static_cast<unsigned char>(p[pi])) ==
                    std::tolower(static_cast<unsigned char>(n[ni])))) {
      ++pi;
      ++ni;
    } else if (star != std::string_view::npos) {
      pi = star + 1;
      ni = ++mark;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size();
}

}  // namespace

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

bool FileExists(std::string_view dos_path) {
  return IsRegular(ResolveExisting(dos_path));
}

bool DeleteFile(std::string_view dos_path) {
  std::string path = ResolveExisting(dos_path);
  if (!IsRegular(path)) return false;
  return ::unlink(path.c_str()) == 0;
}

bool WildcardMatch(std::string_view pattern, std::string_view name) {
  if (pattern == "*.*") return true;
  return MatchFrom(pattern, name);
}

bool FindFirst(std::string_view dos_pattern) {
  std::string posix = ToPosix(dos_pattern);
  size_t slash = posix.rfind('/');
  std::string dir = slash == std::string::npos ? "" : posix.substr(0, slash);
  std::string pattern =
      slash == std::string::npos ? posix : posix.substr(slash + 1);
  if (pattern.empty()) return false;
  std::string real_dir =
      dir.empty() ? "." : (slash == 0 ? "/" : Resolve(dir, false));
  DIR* d = ::opendir(real_dir.c_str());
  if (d == nullptr) return false;
  bool found = false;
  while (dirent* e = ::readdir(d)) {
    if (e->d_name[0] == '.') continue;
    if (!WildcardMatch(pattern, e->d_name)) continue;
    if (IsRegular(real_dir + "/" + e->d_name)) {
      found = true;
      break;
    }
  }
  ::closedir(d);
  return found;
}

}  // namespace nuvarion::platform
