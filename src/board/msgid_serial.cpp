#include "board/msgid_serial.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace nuvarion::board {
namespace {

std::string Reason(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

}  // namespace

bool NextMsgIdSerial(const std::string& path, uint32_t& serial,
                     std::string& error) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0664);
  if (fd < 0) {
    error = Reason("cannot open", path);
    return false;
  }
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  bool ok = true;
  while (::fcntl(fd, F_SETLKW, &fl) != 0) {
    if (errno != EINTR) {
      error = Reason("cannot lock", path);
      ok = false;
      break;
    }
  }
  uint8_t b[4] = {0, 0, 0, 0};
  if (ok) {
    ssize_t n = ::pread(fd, b, sizeof b, 0);
    if (n < 0) {
      error = Reason("cannot read", path);
      ok = false;
    }
  }
  if (ok) {
    uint32_t last = b[0] | (b[1] << 8) | (b[2] << 16) |
                    (static_cast<uint32_t>(b[3]) << 24);
    uint32_t next = last + 1;
    uint32_t now = static_cast<uint32_t>(std::time(nullptr));
    if (next < now) next = now;
    for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(next >> (8 * i));
    if (::pwrite(fd, b, sizeof b, 0) != static_cast<ssize_t>(sizeof b) ||
        ::fdatasync(fd) != 0) {
      error = Reason("cannot write", path);
      ok = false;
    } else {
      serial = next;
    }
  }
  ::close(fd);  // also drops the lock
  return ok;
}

}  // namespace nuvarion::board
