// Expansion of the sysop's welcome template: every byte stands for itself
// except a tilde, which with the byte after it forms a code.
//
//   ~N caller's name     ~S sysop's name      ~L security level
//   ~X expiration level  ~E expiration date   ~T ~K the level's limits
//   ~~ one tilde         any other pair, a line end included: nothing
//
// A tilde as the template's last byte is dropped.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/text_file.h"

namespace nuvarion {

struct ExpansionValues {
  std::string caller_name;
  std::string sysop_name;
  int16_t level = 0;
  int16_t exp_level = 0;
  uint8_t exp_day = 0, exp_month = 0, exp_year = 0;
  // 0 month/day/year, 1 year/month/day, 2 day/month/year; any other value
  // writes nothing for ~E.
  uint8_t date_format = 0;
};

struct LevelLimits {
  int16_t limit_t = 0;
  int16_t limit_k = 0;
};

// Asked once for every ~T and every ~K; false when the level has no limits,
// and "--" is written instead.
using LimitsLookup = std::function<bool(LevelLimits&)>;

// Copies `in` to `out`, both DOS text files, expanding the codes in one pass
// in constant memory, whatever the template's size or line length. Write
// errors are left in `out` for its Close() to report.
void ExpandTemplate(platform::TextFile& in, platform::TextFile& out,
                    const ExpansionValues& values, const LimitsLookup& limits);

}  // namespace nuvarion
