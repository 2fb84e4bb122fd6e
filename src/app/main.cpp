#include "app/commands.h"

int main(int argc, char** argv) { return nuvarion::app::Main(argc, argv); }
