// The module's one entry.
#pragma once

namespace nuvarion {

// Runs the whole questionnaire for the caller of the bound host, in its fixed
// order. The arguments are the module's command line and are not used. Every
// path ends in HostExit; the result to the host is always 0.
int RunModule(int argc, char** argv);

}  // namespace nuvarion
