#include "sysop/template_scan.h"

#include <cstring>

#include "module_base/formats.h"

namespace nuvarion::sysop {

TemplateScan ScanTemplate(std::string_view bytes) {
  const size_t eof = bytes.find('\x1A');
  if (eof != std::string_view::npos) bytes = bytes.substr(0, eof);
  TemplateScan scan;
  int line = 1;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\n') {
      ++line;
      continue;
    }
    if (c != kTemplateLead) continue;
    if (i + 1 == bytes.size()) {
      scan.slips.push_back({TemplateSlip::kAtEnd, line, 0});
      break;
    }
    const char code = bytes[++i];
    const bool crlf =
        code == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n';
    if (code == '\n' || crlf) {
      scan.slips.push_back({TemplateSlip::kBeforeLineEnd, line, 0});
      if (crlf) ++i;
      ++line;
      continue;
    }
    if ((code == kCodeLimitT || code == kCodeLimitK) &&
        scan.first_limits_line == 0)
      scan.first_limits_line = line;
    if (code != kTemplateLead &&
        (code == '\0' || std::strchr(kTemplateCodes, code) == nullptr))
      scan.slips.push_back({TemplateSlip::kNotACode, line, code});
  }
  return scan;
}

}  // namespace nuvarion::sysop
