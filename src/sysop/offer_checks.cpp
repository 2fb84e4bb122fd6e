// Download offers that would send the board's own files, and the companion
// module KALMIR hands callers to. Both look at the files as the board will:
// the offer through the download's own search (board/menus/menu.h), the
// module where menu function 60 looks for it.
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "board/menus/menu.h"
#include "module_base/config_keys.h"
#include "module_base/formats.h"
#include "platform/dos_path.h"
#include "platform/dos_wildcard.h"
#include "platform/executable.h"
#include "platform/file_names.h"
#include "sysop/check_context.h"

namespace nuvarion::sysop {
namespace {

using platform::Exists;
using platform::SameFile;

std::string DirOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The files the board keeps for itself, whether or not they exist yet: its
// settings, the questionnaire's configuration, the host files, the log, the
// user base, the MSGID serial, the nodes' activity notes and the message
// bases.
std::vector<std::string> OwnFiles(const CheckContext& ctx) {
  const board::BoardConfig& b = ctx.board();
  const std::string& d = ctx.dir();
  std::vector<std::string> out = {d + "board.ini", d + kAkaFileName,
                                  d + kLimitsFileName, b.log_path,
                                  d + "msgid.dat"};
  for (const char* users :
       {"users.dat", "users.lck", "users.db", "users.db-wal", "users.db-shm"})
    out.push_back(d + users);
  for (int n = 1; n <= b.nodes; ++n)
    out.push_back(d + "userdoes." + std::to_string(n));
  for (const std::string& ini : ctx.config_paths) out.push_back(ini);
  for (const board::AreaConfig& a : b.areas) {
    for (const char* ext : {".jhr", ".jdt", ".jdx", ".jlr"})
      out.push_back(a.base + ext);
  }
  for (std::string& p : out) p = platform::ResolveExisting(p);
  return out;
}

// Folders whose every file is the board's: the node folders, the node locks
// and bad mail.
std::vector<std::string> OwnFolders(const CheckContext& ctx) {
  std::vector<std::string> out = {ctx.dir() + "nodes/", ctx.board().bad_dir};
  for (int n = 1; n <= ctx.board().nodes; ++n)
    out.push_back(ctx.dir() + "node" + std::to_string(n) + "/");
  for (std::string& p : out) p = platform::ResolveExisting(p);
  return out;
}

bool InFolder(const std::string& file, const std::string& folder) {
  const std::string f = platform::RealPathOf(file);
  const std::string real_folder = platform::RealPathOf(folder);
  if (f.empty() || real_folder.empty()) return false;
  const std::string d = real_folder + "/";
  return f.compare(0, d.size(), d) == 0;
}

void CheckOffer(CheckContext& ctx, const ConfigFile& f, const IniKey& key) {
  const std::optional<std::string> value = f.Value(key.name);
  if (!value || value->empty()) return;
  // A run offers the name from the node directory, its current directory.
  const std::string posix = platform::ToPosix(*value);
  const std::string pattern =
      posix[0] == '/' ? posix : ctx.dir() + "node1/" + posix;
  const std::vector<std::string> own = OwnFiles(ctx);
  const std::vector<std::string> folders = OwnFolders(ctx);

  std::vector<std::string> sent, later;
  for (const std::string& file : board::DownloadFiles(pattern)) {
    const bool mine =
        std::any_of(own.begin(), own.end(),
                    [&](const auto& o) { return SameFile(o, file); }) ||
        std::any_of(folders.begin(), folders.end(),
                    [&](const auto& d) { return InFolder(file, d); });
    if (mine) sent.push_back(ctx.Shown(file));
  }
  // Files the board writes later (the log, the user base) are sent once
  // they exist.
  const std::string folder = platform::ResolveExisting(DirOf(pattern));
  for (const std::string& o : own) {
    if (Exists(o) || !SameFile(platform::ResolveExisting(DirOf(o)), folder))
      continue;
    if (platform::WildcardMatch(NameOf(pattern), NameOf(o)))
      later.push_back(ctx.Shown(o));
  }
  if (sent.empty() && later.empty()) return;
  auto by_name = [](const std::string& a, const std::string& b) {
    return ::strcasecmp(a.c_str(), b.c_str()) < 0;
  };
  std::sort(sent.begin(), sent.end(), by_name);
  std::sort(later.begin(), later.end(), by_name);
  // A pattern such as * can match dozens: the first few say enough.
  auto list = [](const std::vector<std::string>& names) {
    constexpr size_t kShown = 6;
    const size_t shown = names.size() > kShown + 1 ? kShown : names.size();
    std::string out;
    for (size_t i = 0; i < shown; ++i) {
      if (i > 0)
        out += i + 1 == shown && shown == names.size() ? " and " : ", ";
      out += names[i];
    }
    if (shown < names.size())
      out += " and " + std::to_string(names.size() - shown) + " more";
    return out;
  };
  std::string text = std::string(key.name) + " " + Utf8(*value) +
                     " offers the board's own files to every caller: ";
  if (!sent.empty()) text += Utf8(list(sent));
  if (!later.empty())
    text += std::string(sent.empty() ? "" : ", and ") +
            "once the board writes " + (later.size() == 1 ? "it, " : "them, ") +
            Utf8(list(later));
  text += ". Name the file itself, or a pattern that matches nothing else.";
  ctx.Add(Severity::kError, f.shown, f.Line(key.name), key.name, text);
}

using platform::IsExecutableFile;

}  // namespace

void CheckOwnFileOffers(CheckContext& ctx, const ConfigFile& f) {
  CheckOffer(ctx, f, keys::kRulesFile);
  CheckOffer(ctx, f, keys::kInfoFile);
}

void CheckKalmirModule(CheckContext& ctx, const ConfigFile& f) {
  // Without BOOLQUESTION nobody reaches KALMIR (reported by itself).
  if (!f.Value(keys::kKalmir.name) || !f.Value(keys::kBoolQuestion.name))
    return;
  const int line = f.Line(keys::kKalmir.name);
  const std::string pex = ctx.board().pex_dir;
  std::string path;
  for (const char* name : {"/KALMIR", "/KALMIR.PEX"}) {
    if (path.empty()) path = platform::FindFile(pex + name);
  }
  if (path.empty()) {
    ctx.Add(Severity::kError, f.shown, line, "KALMIR",
            "KALMIR is set, but there is no KALMIR or KALMIR.PEX in " +
                Utf8(ctx.Shown(pex + "/")) +
                ": callers who answer yes to BOOLQUESTION get neither Kalmir "
                "nor the "
                "follow-up questions (the board logs \"Module KALMIR not "
                "found\").");
  } else if (!IsExecutableFile(path)) {
    ctx.Add(Severity::kError, f.shown, line, "KALMIR",
            "KALMIR is set, but " + Utf8(ctx.Shown(path)) +
                " is not executable: callers who answer yes to BOOLQUESTION "
                "get neither "
                "Kalmir nor the follow-up questions (chmod +x it).");
  }
}

}  // namespace nuvarion::sysop
