#include "tests/support/pty.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

namespace nuvarion::testing {

Pty::Pty() {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
    ADD_FAILURE() << "no pseudo-terminal";
    return;
  }
  const char* name = ::ptsname(master_);
  slave_ = name ? ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
  if (slave_ < 0) ADD_FAILURE() << "cannot open the pty slave";
}

Pty::~Pty() {
  if (slave_ >= 0) ::close(slave_);
  HangUp();
}

void Pty::Type(const std::string& bytes) const {
  ASSERT_EQ(::write(master_, bytes.data(), bytes.size()),
            static_cast<ssize_t>(bytes.size()));
}

std::string Pty::ReadUntil(const std::string& expected) const {
  std::string got;
  while (got.find(expected) == std::string::npos) {
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, 5000) != 1) break;
    char buf[4096];
    ssize_t n = ::read(master_, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  return got;
}

void Pty::HangUp() {
  if (master_ >= 0) ::close(master_);
  master_ = -1;
}

}  // namespace nuvarion::testing
