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

// The run in its 24 numbered steps; the draft copy is part of step 13, the
// second offer part of 16.
[[noreturn]] void RunSteps(Module& m) {
  ChooseActiveIni(m);                     // 1 language file
  HostQuestionnaireBegin();               // 2 questionnaire begins
  SetNodeActivity(1);                     // 3 node shows the questionnaire
  SetModuleTitle(m);                      // 4 module title
  ShowConfiguredScreen(m, keys::kAnsi1);  // 5 opening screen
  CheckMsgArea(m);                        // 6 report's message area
  CheckMsgTo(m);                          // 7 report's recipient
  m.ReportPath = HostWorkDir() + "NUVARION.TMP";  // 8 report file
  ShowHeader();                                   // 9 screen header
  if (!OpenReport(m)) EndRun();                   // 10 report opened
  AskQuestionSet(m, m.MainSet);                   // 11 main questions
  FollowUpGate(m);                                // 12 follow-up gate
  FinishReport(m);                                // 13 report finished
  if (!CopyReportToDraft(m)) EndRun();            //    and copied to MSGTMP
  PostSysopReport(m);                             // 14 report to the sysop
  ShowHeader();                                   // 15 screen header again
  OfferFileDownload(m, kRulesOffer);              // 16 download offers
  OfferFileDownload(m, kInfoOffer);
  ApplyMainSetProfile(m);                 // 17 profile from the answers
  RunDialChek();                          // 18 DIALCHEK hand-off
  UpgradeLevel(m);                        // 19 level upgrade
  PostWelcomeMessage(m);                  // 20 welcome, may end the run
  SetNodeActivity(0);                     // 21 node activity cleared
  HostQuestionnaireEnd();                 // 22 questionnaire ends
  ShowConfiguredScreen(m, keys::kAnsi2);  // 23 closing screen
  HostExit();                             // 24 back to the host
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
