// sshd set up the way the README serves callers on ssh: a Match block whose
// ForceCommand runs the board, for the account the tests run under. sshd
// runs in the foreground on a free loopback port with a host key, a
// caller's key and a config of its own; nothing of the machine's ssh setup
// is used.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/support/board_fixture.h"
#include "tests/terminal/served_caller.h"

namespace nuvarion::testing {

class SshServer {
 public:
  // Serves `force_command`. ok() is false (with a failure recorded) when
  // sshd could not be made to listen.
  explicit SshServer(const std::string& force_command);

  bool ok() const { return daemon_ != nullptr && listening_; }
  // The caller's client: `ssh -tt` with the caller's key, as argv.
  std::vector<std::string> Client() const;
  std::string Log() const { return dir_.Read("sshd.log"); }

 private:
  TempDir dir_;
  std::string user_;
  int port_ = 0;
  std::unique_ptr<Daemon> daemon_;
  bool listening_ = false;
};

}  // namespace nuvarion::testing
