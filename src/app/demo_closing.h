// What `nuvarion demo` tells the person who tried it, once the call is over:
// what really happened in this call (read from the log it left), and the
// commands that show it.
#pragma once

#include <string>

namespace nuvarion::app {

// `prog`: this program as started; `dir`: the demo board; `log`: the
// board's system.log after the call (the last call in it counts).
std::string DemoClosingText(const std::string& prog, const std::string& dir,
                            const std::string& log);

}  // namespace nuvarion::app
