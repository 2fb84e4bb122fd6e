// The answer report NUVARION.TMP and its copy into MSGTMP, the body the
// host's post operations read.
#pragma once

#include <string_view>

#include "module_base/module.h"

namespace nuvarion {

// Creates ReportFile at ReportPath (emptying an old one) and writes its
// opening lines. False, after logging, when it cannot be created.
bool OpenReport(Module& m);

// One question line: the text padded to 48, " : ", the answer padded to 25.
void WriteReportLine(Module& m, std::string_view question,
                     std::string_view answer);

// Writes the closing lines and closes ReportFile.
void FinishReport(Module& m);

// Copies ReportFile into MSGTMP under the "Wait..." spinner and deletes the
// report. The report is deleted only after a complete copy; false, after
// logging, when the copy could not be made.
bool CopyReportToDraft(Module& m);

}  // namespace nuvarion
