// A file even root cannot write: the immutable attribute (chattr +i), set
// for the life of the object and cleared after, so the folder can go.
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>

namespace nuvarion::testing {

class ImmutableFile {
 public:
  // Makes `path` (an empty file when missing) immutable; made() says
  // whether the file system took the attribute.
  explicit ImmutableFile(std::string path) : path_(std::move(path)) {
    made_ = Set(true);
  }
  ~ImmutableFile() {
    if (made_) Set(false);
  }
  ImmutableFile(const ImmutableFile&) = delete;
  ImmutableFile& operator=(const ImmutableFile&) = delete;
  bool made() const { return made_; }

 private:
  bool Set(bool on) const {
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
  }

  std::string path_;
  bool made_ = false;
};

}  // namespace nuvarion::testing
