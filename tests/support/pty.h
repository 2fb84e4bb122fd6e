// A pseudo-terminal for tests of code that needs a real terminal: the
// slave side is what the code under test uses, the master side is the
// caller's keyboard and screen.
#pragma once

#include <string>

namespace nuvarion::testing {

class Pty {
 public:
  Pty();  // fails the test when no pty can be had
  ~Pty();
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  int master() const { return master_; }
  int slave() const { return slave_; }
  // Types bytes on the caller's keyboard.
  void Type(const std::string& bytes) const;
  // Reads what reached the screen until `expected` is among it (or nothing
  // more comes for a few seconds); returns all of it.
  std::string ReadUntil(const std::string& expected) const;
  // Closes the master side: the line hangs up.
  void HangUp();

 private:
  int master_ = -1;
  int slave_ = -1;
};

}  // namespace nuvarion::testing
