// A welcome template read as the composer reads it (DOS text: CR LF is one
// line end, a Ctrl-Z ends it), looking for tildes that are no codes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace nuvarion::sysop {

struct TemplateSlip {
  enum Kind {
    kNotACode,       // "~n": tilde and byte both dropped
    kBeforeLineEnd,  // the tilde swallows the line end
    kAtEnd,          // a last tilde, dropped
  };
  Kind kind;
  int line;   // 1-based
  char byte;  // the byte after the tilde (kNotACode)
};

struct TemplateScan {
  std::vector<TemplateSlip> slips;
  int first_limits_line = 0;  // first line with ~T or ~K; 0 when none
};

TemplateScan ScanTemplate(std::string_view bytes);

}  // namespace nuvarion::sysop
