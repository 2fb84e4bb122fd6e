// Node numbers in use. A node is taken by holding a lock on
// DIR/nodes/node<N>.lck; the lock goes with the process, so a node is free
// again however the run ends, a crash or kill -9 included. The lock file
// also holds one line, "<caller>\t<seconds since 1970>\n", which only
// counts while the lock is held; while the caller is logging on, the
// caller field is empty and the name typed at the logon follows a second
// tab.
#pragma once

#include <string>
#include <string_view>

#include "platform/file.h"

namespace nuvarion::board {

class NodeLock {
 public:
  NodeLock() = default;
  NodeLock(const NodeLock&) = delete;
  NodeLock& operator=(const NodeLock&) = delete;

  // Takes node `requested`, or with 0 the lowest free node from 1 to
  // `nodes`. False with a reason when that node (or every node) is in use.
  bool Acquire(const std::string& board_dir, int nodes, int requested,
               std::string& error);
  int node() const { return node_; }

  // Names the caller on the node for `nuvarion who` (code page 437, as the
  // record holds it). Until it is called the node shows as logging on.
  void SetCaller(std::string_view name) const;

  // The name the caller typed at the logon, before the password: not shown
  // as on line, but the sysop's changes to that record wait for the call to
  // end (user_admin_commands.cpp), since the session is about to read it.
  void SetTypedName(std::string_view name) const;

  // Who holds node `node` now: false when nobody does (see InUse). `name` is
  // empty while the caller is logging on; `since` is when the session took
  // the node (seconds since 1970).
  // `typed`, when given, receives the name typed at the logon ("" when none
  // or once the caller is on line).
  static bool Describe(const std::string& board_dir, int node,
                       std::string& name, long long& since,
                       std::string* typed = nullptr);

  // True when a session holds node `node` of the board now. What a node
  // left behind while nobody holds it (an activity note, a report file)
  // belongs to a session that died.
  static bool InUse(const std::string& board_dir, int node);

 private:
  platform::File file_;  // its lock is the node's; closing frees the node
  int node_ = 0;
  long long since_ = 0;
};

}  // namespace nuvarion::board
