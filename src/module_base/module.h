// All module-wide state of one run. A fresh Module is made for every run, as
// a freshly loaded module would be, and lives until HostExit.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "host/records.h"
#include "module_base/question_set.h"
#include "platform/text_file.h"

namespace nuvarion {

struct Module {
  // Configuration choice.
  std::string BaseIni;    // HostSystemDir + "NUVARION", at most 127
  std::string ActiveIni;  // the INI base path in force, at most 127

  std::string ModuleTitle;  // name, space, version; at most 40

  // The report's address.
  std::string msgarea_text;  // raw MSGAREA value, at most 5
  int16_t ReportArea = 0;
  std::string ReportRecipient;  // MSGTO, at most 46

  // The answer report and its draft.
  std::string ReportPath;  // HostWorkDir + "NUVARION.TMP"
  std::string DraftPath;   // HostWorkDir + "MSGTMP"
  platform::TextFile ReportFile;
  bool report_written = false;  // every write to ReportFile succeeded

  // Screen routines.
  int16_t SpinnerPosition = 0;

  // Question sets.
  QuestionSet MainSet = MakeMainSet();
  QuestionSet FollowUpSet = MakeFollowUpSet();
  ModeTableType ModeTable;

  // Messaging.
  std::array<uint8_t, 28> LimitsRecord{};
  host::NetAddress BoardAddress;
};

}  // namespace nuvarion
