#include "board/ftn/outbound.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/env.h"
#include "platform/file.h"
#include "platform/file_names.h"

namespace nuvarion::board::ftn {
namespace {

std::string Hex(unsigned value, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*x", digits, value);
  return buf;
}

}  // namespace

std::string OutboundStem(const std::string& outbound, uint16_t default_zone,
                         const host::NetAddress& node) {
  std::string dir = outbound;
  if (node.zone != default_zone) {
    dir.pop_back();  // "outbound/" becomes "outbound.ZZZ/"
    // Appended: g++ 12 at -O3 warns falsely (-Wrestrict) on "." + s.
    dir += '.';
    dir += Hex(node.zone, 3);
    dir += '/';
  }
  const std::string name = Hex(node.net, 4) + Hex(node.node, 4);
  if (node.point == 0) return dir + name;
  return dir + name + ".pnt/" + Hex(0, 4) + Hex(node.point, 4);
}

BusyFlag::~BusyFlag() {
  if (path_.empty()) return;
  platform::FileError ignored;
  platform::RemoveFile(path_, ignored);
}

bool BusyFlag::Take(const std::string& stem, std::chrono::milliseconds wait,
                    std::string& error) {
  const std::string path = stem + ".bsy";
  platform::FileError e;
  for (size_t at = path.find('/', 1); at != std::string::npos;
       at = path.find('/', at + 1)) {
    if (!platform::MakeDirectory(path.substr(0, at), e)) {
      error = e.text;
      return false;
    }
  }
  platform::Env& env = platform::CurrentEnv();
  const auto deadline = env.Monotonic() + wait;
  for (;;) {
    platform::File f =
        platform::OpenForWriting(path, O_CREAT | O_EXCL, e);
    if (f.is_open()) {
      platform::WriteAll(f, std::to_string(::getpid()) + "\n", e);
      path_ = path;
      return true;
    }
    if (e.code != EEXIST) {
      error = e.text;
      return false;
    }
    if (env.Monotonic() >= deadline) {
      error = path +
              " is held by another program (a mailer or tosser at "
              "work on that node)";
      return false;
    }
    env.SleepFor(std::chrono::milliseconds(50));
  }
}

}  // namespace nuvarion::board::ftn
