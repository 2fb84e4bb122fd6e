#include "tests/terminal/ssh_server.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "tests/support/peers.h"

namespace nuvarion::testing {

SshServer::SshServer(const std::string& force_command) {
  const std::string sshd = FindSystemProgram("sshd");
  const passwd* me = ::getpwuid(::geteuid());
  if (sshd.empty() || me == nullptr) {
    ADD_FAILURE() << "no sshd, or no account for the tests' user";
    return;
  }
  user_ = me->pw_name;
  const std::string dir = dir_.path();
  for (const char* key : {"host_key", "caller_key"}) {
    const ProcessResult made =
        RunProcess({FindProgram("ssh-keygen"), "-q", "-t", "ed25519", "-N", "",
                    "-f", dir + key},
                   "");
    if (made.exit_code != 0) {
      ADD_FAILURE() << made.err;
      return;
    }
  }
  dir_.Write("authorized_keys", dir_.Read("caller_key.pub"));
  port_ = FreeLoopbackPort();
  // Tests run as root, hence the root login by key; the Match block is the
  // README's.
  std::ofstream(dir + "sshd_config")
      << "Port " << port_ << "\n"
      << "ListenAddress 127.0.0.1\n"
      << "HostKey " << dir << "host_key\n"
      << "PidFile " << dir << "sshd.pid\n"
      << "AuthorizedKeysFile " << dir << "authorized_keys\n"
      << "UsePAM no\n"
      << "StrictModes no\n"
      << "PermitRootLogin prohibit-password\n"
      << "\n"
      << "Match User " << user_ << "\n"
      << "    ForceCommand " << force_command << "\n"
      << "    PermitTTY yes\n"
      << "    AllowTcpForwarding no\n"
      << "    X11Forwarding no\n"
      << "    AllowAgentForwarding no\n"
      << "    PermitTunnel no\n";
  ::mkdir("/run/sshd", 0755);  // privilege separation; a Debian boot makes it
  daemon_ = std::make_unique<Daemon>(
      std::vector<std::string>{sshd, "-D", "-e", "-f", dir + "sshd_config"},
      dir + "sshd.log");
  listening_ = port_ > 0 && daemon_->ListeningOn(port_);
  if (!listening_) ADD_FAILURE() << "sshd does not listen: " << Log();
}

std::vector<std::string> SshServer::Client() const {
  return {FindProgram("ssh"),
          "-tt",
          "-i",
          dir_.path() + "caller_key",
          "-p",
          std::to_string(port_),
          "-o",
          "StrictHostKeyChecking=no",
          "-o",
          "UserKnownHostsFile=/dev/null",
          "-o",
          "LogLevel=ERROR",
          user_ + "@127.0.0.1"};
}

}  // namespace nuvarion::testing
