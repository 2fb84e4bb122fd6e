// Every key the questionnaire reads from its INI files: the name, the number
// of characters kept, and the file it comes from. The module reads each key
// through this table, and the sysop's check reads the same table, so the two
// cannot drift apart. Listed in the order a run first reads them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "host/records.h"

namespace nuvarion {

enum class IniHome {
  kActive,  // ActiveIni: the caller's language file, or NUVARION.INI
  kBase,    // BaseIni: always NUVARION.INI, never a language file
};

enum class KeyForm {
  kPlain,         // the name as it stands
  kNumbered,      // the stem with a question number appended: question1..9
  kLanguageName,  // the caller's language name is the key (no fixed name)
};

struct IniKey {
  const char* name;  // kNumbered: the stem; kLanguageName: ""
  KeyForm form;
  int limit;  // characters kept; the rest of a longer value is lost
  IniHome home;

  bool numbered() const { return form == KeyForm::kNumbered; }
  // The key as written in the file: the name, or the stem and `n`.
  std::string Name(int n = 0) const;
};

// Numbered keys take the question numbers 1 to 9, without leading zero.
inline constexpr int kFirstQuestion = 1;
inline constexpr int kLastQuestion = 9;

namespace keys {

using enum KeyForm;
using enum IniHome;

inline constexpr IniKey kLanguage{"", kLanguageName, 127, kBase};
inline constexpr IniKey kAnsi1{"ANSI1", kPlain, 9, kActive};
inline constexpr IniKey kMsgArea{"MSGAREA", kPlain, 5, kActive};
inline constexpr IniKey kMsgTo{"MSGTO", kPlain, 46, kActive};
inline constexpr IniKey kLength{"length", kNumbered, 3, kActive};
inline constexpr IniKey kInputMode{"inputmode", kNumbered, 3, kActive};
inline constexpr IniKey kQuestion{"question", kNumbered, 46, kActive};
inline constexpr IniKey kForceAnswer{"ForceAnswer", kNumbered, 4, kActive};
inline constexpr IniKey kBoolQuestion{"BOOLQUESTION", kPlain, 46, kActive};
inline constexpr IniKey kKalmir{"KALMIR", kPlain, 5, kActive};
inline constexpr IniKey kBInputMode{"binputmode", kNumbered, 3, kActive};
inline constexpr IniKey kBLength{"blength", kNumbered, 3, kActive};
inline constexpr IniKey kBQuestion{"bquestion", kNumbered, 46, kActive};
// Not a slip: the follow-up set keeps 46 characters of its force key.
inline constexpr IniKey kBForceAnswer{"bForceAnswer", kNumbered, 46, kActive};
inline constexpr IniKey kDPhone{"DPHONE", kPlain, 2, kActive};
inline constexpr IniKey kFPhone{"FPHONE", kPlain, 2, kActive};
inline constexpr IniKey kCompany{"COMPANY", kPlain, 2, kActive};
inline constexpr IniKey kComment{"COMMENT", kPlain, 2, kActive};
inline constexpr IniKey kMsgType{"MSGTYPE", kPlain, 9, kActive};
inline constexpr IniKey kRulesFile{"RULESFILE", kPlain, 46, kActive};
inline constexpr IniKey kRulesAsk{"RULESASK", kPlain, 46, kActive};
inline constexpr IniKey kInfoFile{"INFOFILE", kPlain, 46, kActive};
inline constexpr IniKey kInfoAsk{"INFOASK", kPlain, 46, kActive};
inline constexpr IniKey kAddress1{"ADDRESS1", kPlain, 2, kActive};
inline constexpr IniKey kAddress2{"ADDRESS2", kPlain, 2, kActive};
inline constexpr IniKey kAddress3{"ADDRESS3", kPlain, 2, kActive};
inline constexpr IniKey kCity{"CITY", kPlain, 2, kActive};
inline constexpr IniKey kState{"STATE", kPlain, 2, kActive};
inline constexpr IniKey kCountry{"COUNTRY", kPlain, 2, kActive};
inline constexpr IniKey kVPhone{"VPHONE", kPlain, 2, kActive};
inline constexpr IniKey kToLevel{"TOLEVEL", kPlain, 5, kBase};
inline constexpr IniKey kExpLevel{"EXPLEVEL", kPlain, 5, kBase};
inline constexpr IniKey kExpDate{"EXPDATE", kPlain, 2, kBase};
inline constexpr IniKey kWelcomeMsgFile{"WelcomeMsgFile", kPlain, 81, kActive};
inline constexpr IniKey kWelcomeMsgArea{"WelcomeMsgArea", kPlain, 81, kActive};
inline constexpr IniKey kAnsi2{"ANSI2", kPlain, 9, kActive};

}  // namespace keys

// All of the above, in that order.
inline constexpr const IniKey* kIniKeys[] = {
    &keys::kLanguage,       &keys::kAnsi1,          &keys::kMsgArea,
    &keys::kMsgTo,          &keys::kLength,         &keys::kInputMode,
    &keys::kQuestion,       &keys::kForceAnswer,    &keys::kBoolQuestion,
    &keys::kKalmir,         &keys::kBInputMode,     &keys::kBLength,
    &keys::kBQuestion,      &keys::kBForceAnswer,   &keys::kDPhone,
    &keys::kFPhone,         &keys::kCompany,        &keys::kComment,
    &keys::kMsgType,        &keys::kRulesFile,      &keys::kRulesAsk,
    &keys::kInfoFile,       &keys::kInfoAsk,        &keys::kAddress1,
    &keys::kAddress2,       &keys::kAddress3,       &keys::kCity,
    &keys::kState,          &keys::kCountry,        &keys::kVPhone,
    &keys::kToLevel,        &keys::kExpLevel,       &keys::kExpDate,
    &keys::kWelcomeMsgFile, &keys::kWelcomeMsgArea, &keys::kAnsi2,
};

// The key of the table spelt exactly `key` (letter case included); `number`
// receives the question number of a numbered key, 0 otherwise. nullptr for
// any other text, the caller's language name among them.
const IniKey* FindIniKey(std::string_view key, int* number = nullptr);

// The keys of one question set. The follow-up set repeats the main set's
// keys with the prefix b.
struct QuestionSetKeys {
  const IniKey& length;
  const IniKey& input_mode;
  const IniKey& question;
  const IniKey& force;
};

inline constexpr QuestionSetKeys kMainSetKeys{
    keys::kLength, keys::kInputMode, keys::kQuestion, keys::kForceAnswer};
inline constexpr QuestionSetKeys kFollowUpSetKeys{
    keys::kBLength, keys::kBInputMode, keys::kBQuestion, keys::kBForceAnswer};

// A profile key: the number of the question whose answer goes into one
// text field of the caller's user record.
struct ProfileField {
  const IniKey& key;
  size_t offset;
  size_t width;       // counts the zero byte, so width - 1 characters are kept
  const char* field;  // the field, as a sysop would name it
};

// Filled from the main set's answers.
inline constexpr ProfileField kMainSetProfile[] = {
    {keys::kAddress1, host::UserRecord::kAddress1Offset,
     host::UserRecord::kAddress1Width, "first address line"},
    {keys::kAddress2, host::UserRecord::kAddress2Offset,
     host::UserRecord::kAddress2Width, "second address line"},
    {keys::kAddress3, host::UserRecord::kAddress3Offset,
     host::UserRecord::kAddress3Width, "third address line"},
    {keys::kCity, host::UserRecord::kCityOffset, host::UserRecord::kCityWidth,
     "city"},
    {keys::kState, host::UserRecord::kStateOffset,
     host::UserRecord::kStateWidth, "state"},
    {keys::kCountry, host::UserRecord::kCountryOffset,
     host::UserRecord::kCountryWidth, "country"},
    {keys::kVPhone, host::UserRecord::kVoicePhoneOffset,
     host::UserRecord::kPhoneWidth, "voice telephone number"},
};

// Filled from the follow-up set's answers, once that set has been asked.
inline constexpr ProfileField kFollowUpProfile[] = {
    {keys::kDPhone, host::UserRecord::kDataPhoneOffset,
     host::UserRecord::kPhoneWidth, "data telephone number"},
    {keys::kFPhone, host::UserRecord::kFaxPhoneOffset,
     host::UserRecord::kPhoneWidth, "fax number"},
    {keys::kCompany, host::UserRecord::kCompanyOffset,
     host::UserRecord::kCompanyWidth, "company"},
    {keys::kComment, host::UserRecord::kCommentOffset,
     host::UserRecord::kCommentWidth, "comment"},
};

}  // namespace nuvarion
