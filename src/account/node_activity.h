// The note in HostSystemDir + "userdoes.<node>" that tells the other nodes
// of a multi-node board what the caller here is doing.
#pragma once

#include <cstdint>
#include <string>

namespace nuvarion {

// 1 writes the note (only on a board of two or more nodes), replacing an
// old one; 0 removes a note of this node if there is one, whatever the
// number of nodes; any other value does nothing.
void SetNodeActivity(int16_t on);

// The note's path for this run's node.
std::string NodeActivityPath();

}  // namespace nuvarion
