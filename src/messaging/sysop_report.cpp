#include "messaging/sysop_report.h"

#include <cstdint>
#include <string>

#include "host/host.h"
#include "module_base/choose_ini.h"
#include "module_base/formats.h"
#include "module_base/screen.h"
#include "platform/letter_case.h"
#include "platform/text_file.h"

namespace nuvarion {

using namespace host;

namespace {

constexpr char kSubject[] = "New User";
constexpr int kPostFlag = 1;

// Both texts stay on a fresh screen for two seconds.
void ShowFailure(const char* first, const char* second) {
  ShowHeader();
  HostPrint("%s", first);
  HostPrint("%s", second);
  HostPause(2);
}

void ShowAborted(const char* reason) { ShowFailure(reason, "Aborting\n\n"); }

}  // namespace

ReportPostKind ReportPostKindOf(std::string_view msgtype) {
  const char kind = msgtype.empty() ? '\0' : platform::AsciiUpper(msgtype[0]);
  if (kind == 'E') return ReportPostKind::kMessage;
  if (kind == 'N') return ReportPostKind::kNetmail;
  return ReportPostKind::kNone;
}

bool ReadBoardAddress(Module& m) {
  uint8_t bytes[kAkaAddressSize];
  const long got = platform::ReadBinaryPrefix(HostSystemDir() + kAkaFileName,
                                              bytes, sizeof bytes);
  if (got < static_cast<long>(sizeof bytes)) return false;
  m.BoardAddress = NetAddress::FromBytes(bytes);
  const NetAddress& a = m.BoardAddress;
  HostLog(0, "NUVARION: Writing message to %u:%u/%u.%u", unsigned{a.zone},
          unsigned{a.net}, unsigned{a.node}, unsigned{a.point});
  return true;
}

void PostSysopReport(Module& m) {
  std::string type;
  if (!ReadKey(m, keys::kMsgType, type)) {
    ShowFailure(
        "\x01"
        "Error reading MSGTYPE from INIFILE\n",
        "\x01"
        "Message not posted\n\n");
    return;
  }
  const ReportPostKind kind = ReportPostKindOf(type);
  if (kind == ReportPostKind::kMessage) {
    if (HostPostMessage(m.ModuleTitle, m.ReportRecipient, kSubject,
                        m.ReportArea, kPostFlag) == -1) {
      ShowAborted(
          "\n\n\x01"
          "Error posting message (ECHOMAIL) to sysop\n\n");
    }
  } else if (kind == ReportPostKind::kNetmail) {
    if (!ReadBoardAddress(m)) {
      ShowAborted(
          "\n\n\x01"
          "Error opening/reading AKA.PRO\n\n");
      return;
    }
    if (HostPostNetmail(m.ModuleTitle, m.ReportRecipient, kSubject,
                        m.ReportArea, m.BoardAddress, 0, 0, 0) == -1) {
      ShowAborted(
          "\n\n\x01"
          "Error posting message (NETMAIL) to sysop\n\n");
    }
  } else {
    ShowAborted(
        "\n\n\x01"
        "Error recognize MSG-TYPE\n\n");
  }
}

}  // namespace nuvarion
