#include "app/demo_closing.h"

#include <string_view>

namespace nuvarion::app {
namespace {

bool Holds(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

}  // namespace

std::string DemoClosingText(const std::string& prog, const std::string& dir,
                            const std::string& log) {
  // The demo's own call: the lines from its "call from" on (a board given
  // as DIR may hold earlier calls).
  std::string_view call = log;
  if (const size_t at = call.rfind("board: call from ");
      at != std::string_view::npos)
    call.remove_prefix(at);
  const bool finished = !Holds(call, " is incomplete") &&
                        Holds(call, "board: the application of ");
  const bool offered = Holds(call, "Download: offered ");
  const bool kept = Holds(call, "that were not delivered are kept in ");

  std::string out = "\n\nThe demo board is in " + dir + "\n";
  if (finished) {
    out +=
        "The questionnaire ran to its end: the report went to the sysop and "
        "the application waits for the sysop's answer.\n";
  } else {
    out += "The call ended before the questionnaire's end";
    out += kept ? ": the answers given so far are kept in badmail/ and the "
                  "application is incomplete.\n"
                : ", so the application is incomplete.\n";
  }
  if (offered) {
    out +=
        "(Downloads were offered but not sent: a terminal window speaks no "
        "ZMODEM.)\n";
  }
  const std::string b = " --board " + dir;
  out += "Look at what the run left:\n";
  out += "  cat " + dir + "/system.log\n";
  out += "  " + prog + " user show" + b + " \"Demo Caller\"\n";
  out += "  " + prog + " applications" + b +
         "     (the application and its answers)\n";
  if (finished) {
    out += "  " + prog + " msg list" + b + " 1     (the report to the sysop)\n";
    out += "  " + prog + " msg list" + b + " 2     (the welcome message)\n";
    out += "  " + prog + " review" + b +
           "           (approve or deny the application)\n";
  }
  out +=
      "  " + prog + " check" + b + "          (the configuration, checked)\n";
  out += "Run it again: " + prog + " run" + b + " --user \"Another Caller\"\n";
  return out;
}

}  // namespace nuvarion::app
