// Posting the answer report, waiting in MSGTMP, to the sysop.
#pragma once

#include <string_view>

#include "module_base/module.h"

namespace nuvarion {

// The kind of post MSGTYPE asks for: only its first character counts, in
// either case (ASCII letters only). This is the module's one reading of
// MSGTYPE; `nuvarion check` calls it too.
enum class ReportPostKind {
  kMessage,  // E: a message in ReportArea (HostPostMessage)
  kNetmail,  // N: netmail to the board's own address (HostPostNetmail)
  kNone,     // anything else, an empty value too: nothing is posted
};
ReportPostKind ReportPostKindOf(std::string_view msgtype);

// Posts MSGTMP from ModuleTitle to ReportRecipient under "New User": as a
// message in ReportArea when MSGTYPE begins with E, as netmail to the
// board's own address when it begins with N. Every failure is shown under a
// fresh header for two seconds; the run goes on in every case.
void PostSysopReport(Module& m);

// Fills m.BoardAddress from the first 8 bytes of HostSystemDir + "AKA.PRO"
// and logs the address the netmail goes to. False, without logging, when
// the file is missing, unreadable or shorter than one address.
bool ReadBoardAddress(Module& m);

}  // namespace nuvarion
