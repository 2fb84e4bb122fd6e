#include "board/config/field_limits.h"

#include <string_view>

#include "host/records.h"

namespace nuvarion::board {
namespace {

using host::ConfigRecord;

constexpr size_t kPexDirMax = ConfigRecord::kPexDirWidth - 1;
constexpr size_t kSysopNameMax = ConfigRecord::kSysopNameWidth - 1;

constexpr size_t Len(std::string_view s) { return s.size(); }

// The board directory text ends with '/'; node numbers go up to 999.
static_assert(kBoardDirMax + Len("NUVARION") <= 127);
static_assert(kBoardDirMax + Len("LIMITS.PRO") <= 127);
static_assert(kBoardDirMax + Len("node999/") + Len("NUVARION.TMP") <= 127);
static_assert(kBoardDirMax + Len("userdoes.999") <= 80);
static_assert(kPexDirMax + Len("\\DIALCHEK.PEX") <= 127);

}  // namespace

std::vector<FitProblem> ConfigFitProblems(const BoardConfig& config) {
  std::vector<FitProblem> out;
  if (config.dir.size() > kBoardDirMax) {
    out.push_back({"", "the board directory path " + config.dir +
                           " is too long (at most " +
                           std::to_string(kBoardDirMax) + " characters)"});
  }
  if (config.sysop_name.size() > kSysopNameMax) {
    out.push_back({"SysopName", "SysopName is " +
                                    std::to_string(config.sysop_name.size()) +
                                    " characters long; at most " +
                                    std::to_string(kSysopNameMax) +
                                    " fit the board's record"});
  }
  if (config.pex_dir.size() > kPexDirMax) {
    out.push_back({"PexDir", "PexDir " + config.pex_dir + " is " +
                                 std::to_string(config.pex_dir.size()) +
                                 " characters long as a full path; at most " +
                                 std::to_string(kPexDirMax) +
                                 " fit the board's record"});
  }
  return out;
}

}  // namespace nuvarion::board
