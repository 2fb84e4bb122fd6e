#include "app/commands.h"

#include <cstdio>
#include <cstring>

#include "run/constants.h"

namespace nuvarion::app {

int Main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("nuvarion %s %s\n", ModuleName, "2.20\xC3\x9F" "1");
    return 0;
  }
  std::fprintf(stderr, "usage: nuvarion COMMAND ...\n");
  return 2;
}

}  // namespace nuvarion::app
