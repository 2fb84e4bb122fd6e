// What the board itself says to a caller (the logon, the yes/no keys, the
// pager's prompts, the idle warning, the busy line, the code page question,
// the closing lines), in the caller's language. The questionnaire's own
// texts come from its language files and never pass through here.
//
// Every text has an id and a key, the name it has in a language's catalogue
// file (catalogue_file.h); English is built in and stands in for every text
// a catalogue lacks. Texts are code page 437, without the colour codes and
// line ends around them (those stay with the code that shows them); `{1}`,
// `{2}` mark where a name or a number goes.
//
// A node serves one caller, so the catalogue in use is the process's: the
// session picks it once the caller's language is known, and the terminal
// parts look their texts up at the moment they show them.
#pragma once

#include <array>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

namespace nuvarion::board {

enum class TextId : int {
  // The yes/no question.
  kYesKey,
  kNoKey,
  kYesNoDefaultYes,
  kYesNoDefaultNo,
  kYes,
  kNo,
  // Waits and warnings of the terminal.
  kPressAnyKey,
  kMore,
  kPressAnyKeyToContinue,
  kIdleWarning,
  kIdleWarningOneSecond,
  kCodePageQuestion,
  kCodePageChoice,
  // Turned away before the session.
  kLinesBusy,
  kCannotTakeCall,
  // The logon.
  kLogonTitle,
  kLogonIntro,
  kYourName,
  kNameEmpty,
  kNamePrintable,
  kNameTooLong,
  kNameNotAvailable,
  kNameDenied,
  kCannotTakeCallers,
  kSignUpAsk,
  kTooManyNewCallers,
  kWelcomeNew,
  kNoNameAccepted,
  kNameJustTaken,
  kYourPassword,
  kPasswordWrong,
  kThreeWrongPasswords,
  kPasswordsLockedOut,
  kNameLockedOut,
  kDoorCallersName,
  kNoPasswordAskSysop,
  kChooseFirstPassword,
  kChoosePassword,
  kPasswordTooShort,
  kPasswordAgain,
  kPasswordsDiffer,
  kCannotTakeNewCallers,
  kNoPasswordSet,
  kWhichLanguage,
  kLanguageChoice,
  kLanguageNumber,
  // The application's outcome and the closing lines.
  kApplicationDenied,
  kSysopReason,
  kApplicationPending,
  kApplicationApproved,
  kQuestionnaireAgain,
  kRegisteredAlready,
  kWelcomeYouWereSent,
  kThanksGoodbye,
  kUnknownDay,
  kResetExpired,
  kResetIntro,
  kResetCodePrompt,
  kResetCodeWrong,
  kThreeWrongCodes,
  kResetCodeRight,
  // Downloads.
  kSending,
  kNoDownloadStarted,
  // Back to the host board (door mode).
  kDoorLevel,
  kCount,  // not a text
};

inline constexpr size_t kTextCount = static_cast<size_t>(TextId::kCount);

struct TextEntry {
  TextId id;
  std::string_view key;      // its name in a catalogue file
  std::string_view english;  // the built-in text
};

// Every text in id order.
const std::array<TextEntry, kTextCount>& TextEntries();

// The entry named `key` (letter case counts), or nullptr.
const TextEntry* FindTextKey(std::string_view key);

// One language's texts; a text it does not hold is the English one.
class Catalogue {
 public:
  Catalogue() = default;  // English

  std::string_view Get(TextId id) const;
  void Set(TextId id, std::string text);
  bool Has(TextId id) const { return has_[Index(id)]; }

  // Whether `c` (a key the caller pressed, code page 437) answers yes or
  // no: the catalogue's keys in either letter case, and English Y and N
  // unless the catalogue gives that letter the other meaning.
  bool IsYesKey(char c) const;
  bool IsNoKey(char c) const;

 private:
  static size_t Index(TextId id) { return static_cast<size_t>(id); }
  std::array<std::string, kTextCount> texts_{};
  std::array<bool, kTextCount> has_{};
};

// `text` with {1}, {2}, ... replaced by `args` in order; a mark without an
// argument stays as written.
std::string FillText(std::string_view text,
                     std::initializer_list<std::string_view> args);

// The texts the caller is shown now (English until a language is chosen).
const Catalogue& CallerTexts();
void UseCallerTexts(std::shared_ptr<const Catalogue> texts);

// The caller's text `id`, filled in.
std::string Text(TextId id, std::initializer_list<std::string_view> args = {});

// The English text `id`, filled in: for the log and the sysop's tools.
std::string EnglishText(TextId id,
                        std::initializer_list<std::string_view> args = {});

// Puts the English texts back on destruction (tests).
class ScopedCallerTexts {
 public:
  explicit ScopedCallerTexts(Catalogue texts);
  ~ScopedCallerTexts();
  ScopedCallerTexts(const ScopedCallerTexts&) = delete;
  ScopedCallerTexts& operator=(const ScopedCallerTexts&) = delete;
};

}  // namespace nuvarion::board
