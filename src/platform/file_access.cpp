#include "platform/file_access.h"

#include <grp.h>

#include <cerrno>
#include <vector>

namespace nuvarion::platform {
namespace {

CreationAccess& Current() {
  static CreationAccess access;
  return access;
}

}  // namespace

bool AccessForGroup(const std::string& group, CreationAccess& out,
                    std::string& error) {
  out = CreationAccess{};
  if (group.empty()) return true;
  std::vector<char> buffer(16384);
  struct group entry;
  struct group* found = nullptr;
  int rc;
  while ((rc = ::getgrnam_r(group.c_str(), &entry, buffer.data(), buffer.size(),
                            &found)) == ERANGE &&
         buffer.size() < (1u << 20)) {
    buffer.resize(buffer.size() * 2);
  }
  if (rc != 0 || found == nullptr) {
    error = "there is no group " + group;
    return false;
  }
  out.file_mode = 0660;
  out.dir_mode = 02770;
  out.group = found->gr_gid;
  return true;
}

const CreationAccess& CurrentCreationAccess() { return Current(); }

void SetCreationAccess(const CreationAccess& access) { Current() = access; }

}  // namespace nuvarion::platform
