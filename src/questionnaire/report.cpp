#include "questionnaire/report.h"

#include <string>

#include "host/host.h"
#include "module_base/constants.h"
#include "module_base/screen.h"
#include "platform/dos_path.h"
#include "platform/text_file.h"

namespace nuvarion {

using namespace host;
using platform::TextFile;

bool OpenReport(Module& m) {
  if (!m.ReportFile.Open(m.ReportPath, TextFile::Mode::kWrite)) {
    HostLog(0, "NUVARION: Unable to open %s", m.ReportPath.c_str());
    return false;
  }
  m.ReportFile.Printf(" \n > NewUser information about %s\n\n",
                      CurrentUser().Name().c_str());
  return true;
}

void WriteReportLine(Module& m, std::string_view question,
                     std::string_view answer) {
  const std::string q(question), a(answer);
  m.ReportFile.Printf("%-48s : %-25s\n", q.c_str(), a.c_str());
}

void FinishReport(Module& m) {
  m.ReportFile.Printf("\n > Written by %s %s\n", ModuleName, ModuleVersion);
  m.report_written = m.ReportFile.Close();
}

bool CopyReportToDraft(Module& m) {
  m.DraftPath = HostWorkDir() + "MSGTMP";
  if (!m.report_written) {
    // A report that could not be written whole is not worth posting; it is
    // kept as far as it got, and an older MSGTMP is left alone. (Reading
    // back a report that is no ordinary file, such as a link to a device,
    // might also never reach an end.)
    HostLog(0, "NUVARION: Unable to write %s", m.ReportPath.c_str());
    return false;
  }
  TextFile draft;
  if (!draft.Open(m.DraftPath, TextFile::Mode::kWrite)) {
    HostLog(0, "NUVARION: Unable to open %s", m.DraftPath.c_str());
    return false;
  }
  TextFile report;
  if (!report.Open(m.ReportPath, TextFile::Mode::kRead)) {
    HostLog(0, "NUVARION: Unable to open %s", m.ReportPath.c_str());
    return false;
  }
  int c = report.GetChar();
  HostPrint("\n");
  HostPrint("\x07Wait...");
  while (!report.AtEnd()) {
    draft.PutChar(static_cast<char>(c));
    c = report.GetChar();
    SpinnerStep(m);
  }
  for (int i = 0; i < 8; ++i) HostPutChar('\x08');
  const bool draft_ok = draft.Close();
  report.Close();
  HostPrint("\n");
  if (!draft_ok) {
    // Keep NUVARION.TMP: it is the only complete copy of the answers.
    HostLog(0, "NUVARION: Unable to write %s", m.DraftPath.c_str());
    return false;
  }
  platform::DeleteFile(m.ReportPath);
  return true;
}

}  // namespace nuvarion
