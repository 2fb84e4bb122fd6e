// A full disk at one name: a character device node of /dev/full's numbers
// made there (mknod; tests run as root). Every write to it fails with
// ENOSPC as a full disk's does, and it is no symbolic link, which the
// board's writes refuse to follow.
#pragma once

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <string>

namespace nuvarion::testing {

// 0, or -1 with errno as mknod(2) sets it.
inline int MakeFullDisk(const std::string& path) {
  return ::mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 7));
}

}  // namespace nuvarion::testing
