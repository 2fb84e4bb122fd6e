#include "run/run_module.h"

#include "account/handoffs.h"
#include "account/level.h"
#include "account/node_activity.h"
#include "account/offers.h"
#include "host/host.h"
#include "messaging/sysop_report.h"
#include "messaging/welcome.h"
#include "module_base/choose_ini.h"
#include "module_base/constants.h"
#include "module_base/module.h"
#include "module_base/screen.h"
#include "platform/decimal.h"
#include "questionnaire/profile.h"
#include "questionnaire/question_sets.h"
#include "questionnaire/report.h"

namespace nuvarion {

using namespace host;

namespace {

// Ends the run on a configuration or file error.
[[noreturn]] void EndRun() {
  HostQuestionnaireEnd();
  HostExit();
}

void CheckMsgArea(Module& m) {
  if (!ReadKey(m, keys::kMsgArea, m.msgarea_text)) {
    HostLog(0, "NUVARION: No MSGAREA in NUVARION.INI");
    HostLog(0, "NUVARION: Languagefile \"%s\"", m.ActiveIni.c_str());
    HostPrint("\n\x01Nuvarion MSGAREA-error. Report sysop.\n");
    PauseAndErase();
    EndRun();
  }
  m.ReportArea = static_cast<int16_t>(platform::DecimalValue(m.msgarea_text));
  if (m.ReportArea == 0) {
    HostLog(0, "NUVARION: Wrong MSGAREA in NUVARION.INI");
    EndRun();
  }
}

void CheckMsgTo(Module& m) {
  if (!ReadKey(m, keys::kMsgTo, m.ReportRecipient)) {
    HostLog(0, "NUVARION: Wrong MSGTO in NUVARION.INI");
    HostPrint("\n\x01Nuvarion MSGTO-error. Report sysop.\n");
    PauseAndErase();
    EndRun();
  }
}

[[noreturn]] void RunSteps(Module& m) {
  ChooseActiveIni(m);                             // 1
  HostQuestionnaireBegin();                       // 2
  SetNodeActivity(1);                             // 3
  SetModuleTitle(m);                              // 4
  ShowConfiguredScreen(m, keys::kAnsi1);          // 5
  CheckMsgArea(m);                                // 6
  CheckMsgTo(m);                                  // 7
  m.ReportPath = HostWorkDir() + "NUVARION.TMP";  // 8
  ShowHeader();                                   // 9
  if (!OpenReport(m)) EndRun();                   // 10
  AskQuestionSet(m, m.MainSet);                   // 11
  FollowUpGate(m);                                // 12
  FinishReport(m);                                // 13
  if (!CopyReportToDraft(m)) EndRun();
  PostSysopReport(m);                 // 14
  ShowHeader();                       // 15
  OfferFileDownload(m, kRulesOffer);  // 16
  OfferFileDownload(m, kInfoOffer);
  ApplyMainSetProfile(m);                 // 17
  RunDialChek();                          // 18
  UpgradeLevel(m);                        // 19
  PostWelcomeMessage(m);                  // 20, may end the run
  SetNodeActivity(0);                     // 21
  HostQuestionnaireEnd();                 // 22
  ShowConfiguredScreen(m, keys::kAnsi2);  // 23
  HostExit();                             // 24
}

}  // namespace

int RunModule(int /*argc*/, char** /*argv*/) {
  Module m;
  try {
    RunSteps(m);
  } catch (const ModuleExit&) {
  }
  return 0;
}

}  // namespace nuvarion
