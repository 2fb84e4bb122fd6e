#include "questionnaire/profile.h"

#include <string>

#include "host/host.h"
#include "host/records.h"
#include "module_base/choose_ini.h"
#include "module_base/config_keys.h"
#include "platform/decimal.h"

namespace nuvarion {

using namespace host;

namespace {

template <size_t N>
void Apply(const Module& m, const ProfileField (&fields)[N],
           const QuestionSet& set) {
  for (const ProfileField& f : fields) {
    std::string value;
    if (!ReadKey(m, f.key, value)) continue;
    const int n = platform::DecimalValue(value);
    // No question of that number: there is no answer to copy, and an empty
    // field would throw away what the caller's record already holds.
    if (n < 1 || n > kQuestionsPerSet) continue;
    // SetText keeps at most width - 1 characters and zero-fills the rest.
    CurrentUser().SetText(f.offset, f.width, set.Answer(n));
  }
}

}  // namespace

void ApplyFollowUpProfile(Module& m) {
  Apply(m, kFollowUpProfile, m.FollowUpSet);
}

void ApplyMainSetProfile(Module& m) { Apply(m, kMainSetProfile, m.MainSet); }

}  // namespace nuvarion
