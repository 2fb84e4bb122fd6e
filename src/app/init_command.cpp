// `nuvarion init DIR`.
#include <cstdio>
#include <string>

#include "app/demo_board.h"
#include "app/subcommands.h"

namespace nuvarion::app {

int InitCommand(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: nuvarion init DIR\n");
    return 2;
  }
  std::string error;
  if (!LayOutDemoBoard(argv[1], error)) {
    std::fprintf(stderr, "nuvarion init: %s\n", error.c_str());
    return 1;
  }
  std::printf("A demo board is ready in %s\n", argv[1]);
  return 0;
}

}  // namespace nuvarion::app
