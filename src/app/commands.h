#pragma once

namespace nuvarion::app {

// The `nuvarion` command line: dispatches to the subcommands.
int Main(int argc, char** argv);

}  // namespace nuvarion::app
