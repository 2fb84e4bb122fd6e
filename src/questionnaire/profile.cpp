#include "questionnaire/profile.h"

#include <string>

#include "host/host.h"
#include "host/records.h"
#include "platform/decimal.h"

namespace nuvarion {

using namespace host;

namespace {

constexpr int kProfileKeyMax = 2;

struct ProfileField {
  const char* key;
  size_t offset;
  size_t width;  // counts the zero byte
};

using R = UserRecord;

constexpr ProfileField kFollowUpFields[] = {
    {"DPHONE", R::kDataPhoneOffset, R::kPhoneWidth},
    {"FPHONE", R::kFaxPhoneOffset, R::kPhoneWidth},
    {"COMPANY", R::kCompanyOffset, R::kCompanyWidth},
    {"COMMENT", R::kCommentOffset, R::kCommentWidth},
};

constexpr ProfileField kMainSetFields[] = {
    {"ADDRESS1", R::kAddress1Offset, R::kAddress1Width},
    {"ADDRESS2", R::kAddress2Offset, R::kAddress2Width},
    {"ADDRESS3", R::kAddress3Offset, R::kAddress3Width},
    {"CITY", R::kCityOffset, R::kCityWidth},
    {"STATE", R::kStateOffset, R::kStateWidth},
    {"COUNTRY", R::kCountryOffset, R::kCountryWidth},
    {"VPHONE", R::kVoicePhoneOffset, R::kPhoneWidth},
};

template <size_t N>
void Apply(const Module& m, const ProfileField (&fields)[N],
           const QuestionSet& set) {
  for (const ProfileField& f : fields) {
    std::string value;
    if (!HostReadIni(m.ActiveIni, f.key, value, kProfileKeyMax)) continue;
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
  Apply(m, kFollowUpFields, m.FollowUpSet);
}

void ApplyMainSetProfile(Module& m) { Apply(m, kMainSetFields, m.MainSet); }

}  // namespace nuvarion
