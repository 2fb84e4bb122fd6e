#include "messaging/welcome.h"

#include <string>

#include "host/host.h"
#include "messaging/limits.h"
#include "messaging/welcome_template.h"
#include "module_base/choose_ini.h"
#include "platform/decimal.h"
#include "platform/dos_path.h"
#include "platform/text_file.h"

namespace nuvarion {

using namespace host;
using platform::TextFile;

namespace {

// The host's post operation reads the body from the current directory.
constexpr char kBodyName[] = "MSGTMP";
constexpr char kSubject[] = "Welcome";
constexpr int kPostFlag = 1;

ExpansionValues ValuesOfThisRun() {
  const UserRecord& user = CurrentUser();
  ExpansionValues v;
  v.caller_name = user.Name();
  v.sysop_name = HostConfig().SysopName();
  v.level = user.Level();
  v.exp_level = user.ExpLevel();
  v.exp_day = user.Byte(UserRecord::kExpDayOffset);
  v.exp_month = user.Byte(UserRecord::kExpMonthOffset);
  v.exp_year = user.Byte(UserRecord::kExpYearOffset);
  v.date_format = user.Byte(UserRecord::kDateFormatOffset);
  return v;
}

}  // namespace

void PostWelcomeMessage(Module& m) {
  std::string template_path, area_text;
  if (!ReadKey(m, keys::kWelcomeMsgFile, template_path)) return;
  if (!ReadKey(m, keys::kWelcomeMsgArea, area_text)) return;

  const int16_t area = static_cast<int16_t>(platform::DecimalValue(area_text));
  MsgAreaRecord area_record;
  if (!HostFindMsgArea(area, area_record)) {
    HostLog(0, "NUVARION: Unable to acces WelcomeMsgArea %s",
            area_text.c_str());
    return;
  }

  TextFile in;
  if (!in.Open(template_path, TextFile::Mode::kRead)) {
    HostLog(0, "NUVARION: No WelcomeMsgfile found. See NUVARION.DOC");
    HostExit();
  }

  platform::DeleteFile(kBodyName);
  TextFile body;
  bool written = body.Open(kBodyName, TextFile::Mode::kWrite);
  if (written) {
    const LimitsLookup limits = [&m](LevelLimits& found) {
      if (!FindLevelLimits(m)) return false;
      found = {LimitT(m), LimitK(m)};
      return true;
    };
    ExpandTemplate(in, body, ValuesOfThisRun(), limits);
    written = body.Close();
  }
  in.Close();
  if (!written) {
    // A body that is missing or cut short is never posted.
    HostLog(0, "NUVARION: Unable to write MSGTMP");
    return;
  }

  const long number =
      HostPostMessage(HostConfig().SysopName(), CurrentUser().Name(), kSubject,
                      area, kPostFlag);
  if (number == -1) {
    HostPrint("\x01\nError posting message\n");
    HostLog(0, "NUVARION: Error posting WelcomeMessage");
  } else {
    HostPrint("\n\x07Saved message #\x03%ld\n", number);
  }
}

}  // namespace nuvarion
