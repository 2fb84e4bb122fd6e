#include "board/texts/caller_texts.h"

#include "board/common/cp437_case.h"

namespace nuvarion::board {
namespace {

using T = TextId;

// The English texts are the board's texts as they always were: a board
// without catalogues shows exactly these bytes.
constexpr std::array<TextEntry, kTextCount> kEntries = {{
    {T::kYesKey, "YesKey", "Y"},
    {T::kNoKey, "NoKey", "N"},
    {T::kYesNoDefaultYes, "YesNoDefaultYes", "[Y/n] "},
    {T::kYesNoDefaultNo, "YesNoDefaultNo", "[y/N] "},
    {T::kYes, "Yes", "Yes"},
    {T::kNo, "No", "No"},
    {T::kPressAnyKey, "PressAnyKey", "Press any key"},
    {T::kMore, "More", "-- More --"},
    {T::kPressAnyKeyToContinue, "PressAnyKeyToContinue",
     "Press any key to continue..."},
    {T::kIdleWarning, "IdleWarning",
     "You have typed nothing for a while: this call ends in {1} seconds "
     "unless you press a key."},
    {T::kIdleWarningOneSecond, "IdleWarningOneSecond",
     "You have typed nothing for a while: this call ends in 1 second unless "
     "you press a key."},
    {T::kCodePageQuestion, "CodePageQuestion",
     "Which line shows the letters a, o and u with two dots over each?"},
    {T::kCodePageChoice, "CodePageChoice", "Type 1 or 2: "},
    {T::kLinesBusy, "LinesBusy",
     "Every line of this board is busy. Please call again later."},
    {T::kCannotTakeCall, "CannotTakeCall",
     "This board cannot take your call just now. Please call again later."},
    {T::kLogonTitle, "LogonTitle", "Logon"},
    {T::kLogonIntro, "LogonIntro",
     "Please type your name. New callers: type the name you want to be known "
     "by on this board."},
    {T::kYourName, "YourName", "Your name: "},
    {T::kNameEmpty, "NameEmpty", "Please type a name."},
    {T::kNamePrintable, "NamePrintable",
     "A name may hold printable characters only."},
    {T::kNameTooLong, "NameTooLong",
     "That name is too long: a name has at most {1} characters."},
    {T::kNameNotAvailable, "NameNotAvailable", "That name is not available."},
    {T::kNameDenied, "NameDenied",
     "That name is not available. Please choose another one."},
    {T::kCannotTakeCallers, "CannotTakeCallers",
     "The board cannot take callers now."},
    {T::kSignUpAsk, "SignUpAsk",
     "No caller is called {1} here. Sign up as {1}?"},
    {T::kTooManyNewCallers, "TooManyNewCallers",
     "No more new callers from your address this hour. Please call again "
     "later."},
    {T::kWelcomeNew, "WelcomeNew", "Welcome, {1}! You are new here."},
    {T::kNoNameAccepted, "NoNameAccepted",
     "No name could be accepted. Goodbye."},
    {T::kNameJustTaken, "NameJustTaken",
     "That name was just taken on another line. Please call again."},
    {T::kYourPassword, "YourPassword", "Your password: "},
    {T::kPasswordWrong, "PasswordWrong", "That password is wrong."},
    {T::kThreeWrongPasswords, "ThreeWrongPasswords",
     "Three wrong passwords. Goodbye."},
    {T::kPasswordsLockedOut, "PasswordsLockedOut",
     "Too many wrong passwords. Please call again later."},
    {T::kNameLockedOut, "NameLockedOut",
     "Too many wrong passwords: this name cannot log on from here for a "
     "while. Please call again later."},
    {T::kDoorCallersName, "DoorCallersName",
     "This name belongs to a caller of another board's door. Please call "
     "through that board."},
    {T::kNoPasswordAskSysop, "NoPasswordAskSysop",
     "This name has no password. Please ask the sysop to set one."},
    {T::kChooseFirstPassword, "ChooseFirstPassword",
     "Welcome back, {1}. Your name has no password yet: please choose one "
     "now."},
    {T::kChoosePassword, "ChoosePassword",
     "Choose a password (at least {1} characters; it is not shown): "},
    {T::kPasswordTooShort, "PasswordTooShort",
     "A password needs at least {1} characters."},
    {T::kPasswordAgain, "PasswordAgain", "Type the password again: "},
    {T::kPasswordsDiffer, "PasswordsDiffer",
     "The two passwords are not the same."},
    {T::kCannotTakeNewCallers, "CannotTakeNewCallers",
     "The board cannot take new callers now."},
    {T::kNoPasswordSet, "NoPasswordSet", "No password could be set. Goodbye."},
    {T::kWhichLanguage, "WhichLanguage", "Which language do you want?"},
    {T::kLanguageChoice, "LanguageChoice",
     "Your choice (1-{1}, Enter for 1): "},
    {T::kLanguageNumber, "LanguageNumber",
     "Please type a number from 1 to {1}."},
    {T::kApplicationDenied, "ApplicationDenied",
     "Your application was not accepted ({1})."},
    {T::kSysopReason, "SysopReason", "The sysop's reason: "},
    {T::kApplicationPending, "ApplicationPending",
     "Welcome back, {1}. Your application waits for the sysop since {2}.\n"
     "You will be told here once it is settled. Please call again later."},
    {T::kApplicationApproved, "ApplicationApproved",
     "Good news, {1}: your application was approved ({2})."},
    {T::kQuestionnaireAgain, "QuestionnaireAgain",
     "Welcome back, {1}. Your questionnaire was not finished: it starts "
     "again now."},
    {T::kRegisteredAlready, "RegisteredAlready",
     "You are registered already, {1}."},
    {T::kWelcomeYouWereSent, "WelcomeYouWereSent",
     "The welcome message you were sent:"},
    {T::kThanksGoodbye, "ThanksGoodbye", "Thank you for calling. Goodbye!"},
    {T::kUnknownDay, "UnknownDay", "an unknown day"},
    {T::kResetExpired, "ResetExpired",
     "Your password was reset, but the code for it has expired. Please ask "
     "the sysop for a new one."},
    {T::kResetIntro, "ResetIntro", "Your password was reset by the sysop."},
    {T::kResetCodePrompt, "ResetCodePrompt",
     "Type the one-time code you were given: "},
    {T::kResetCodeWrong, "ResetCodeWrong", "That code is wrong."},
    {T::kThreeWrongCodes, "ThreeWrongCodes", "Three wrong codes. Goodbye."},
    {T::kResetCodeRight, "ResetCodeRight",
     "The code is right. Now choose your new password."},
    {T::kSending, "Sending",
     "Sending {1} with ZMODEM: start your ZMODEM download now; press Ctrl-X "
     "five times to cancel."},
    {T::kNoDownloadStarted, "NoDownloadStarted",
     "No ZMODEM download started within {1} seconds: the transfer is "
     "cancelled."},
    {T::kDoorLevel, "DoorLevel",
     "Your security level on this board is now {1}."},
}};

constexpr bool InIdOrder() {
  for (size_t i = 0; i < kEntries.size(); ++i)
    if (static_cast<size_t>(kEntries[i].id) != i) return false;
  return true;
}
static_assert(InIdOrder(), "every text once, in the order of TextId");

std::shared_ptr<const Catalogue>& Current() {
  static std::shared_ptr<const Catalogue> current =
      std::make_shared<const Catalogue>();
  return current;
}

bool SameKey(std::string_view key, char c) {
  if (key.size() != 1) return false;
  return Cp437Upper(key[0]) == Cp437Upper(c);
}

}  // namespace

const std::array<TextEntry, kTextCount>& TextEntries() { return kEntries; }

const TextEntry* FindTextKey(std::string_view key) {
  for (const TextEntry& e : kEntries)
    if (e.key == key) return &e;
  return nullptr;
}

std::string_view Catalogue::Get(TextId id) const {
  const size_t i = Index(id);
  return has_[i] ? std::string_view(texts_[i]) : kEntries[i].english;
}

void Catalogue::Set(TextId id, std::string text) {
  texts_[Index(id)] = std::move(text);
  has_[Index(id)] = true;
}

// English Y and N stay good where the language does not use them the other
// way round: callers used to other boards press them, and scripts written
// for an English board keep working.
bool Catalogue::IsYesKey(char c) const {
  if (SameKey(Get(T::kYesKey), c)) return true;
  return SameKey("Y", c) && !SameKey(Get(T::kNoKey), c);
}

bool Catalogue::IsNoKey(char c) const {
  if (SameKey(Get(T::kNoKey), c)) return true;
  return SameKey("N", c) && !SameKey(Get(T::kYesKey), c);
}

std::string FillText(std::string_view text,
                     std::initializer_list<std::string_view> args) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // One pass: a name that holds "{2}" is shown as it is.
    if (text[i] == '{' && i + 2 < text.size() && text[i + 1] >= '1' &&
        text[i + 1] <= '9' && text[i + 2] == '}') {
      const auto n = static_cast<size_t>(text[i + 1] - '1');
      if (n < args.size()) {
        out += *(args.begin() + n);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

const Catalogue& CallerTexts() { return *Current(); }

void UseCallerTexts(std::shared_ptr<const Catalogue> texts) {
  Current() = texts ? std::move(texts) : std::make_shared<const Catalogue>();
}

std::string Text(TextId id, std::initializer_list<std::string_view> args) {
  return FillText(CallerTexts().Get(id), args);
}

std::string EnglishText(TextId id,
                        std::initializer_list<std::string_view> args) {
  return FillText(kEntries[static_cast<size_t>(id)].english, args);
}

ScopedCallerTexts::ScopedCallerTexts(Catalogue texts) {
  UseCallerTexts(std::make_shared<const Catalogue>(std::move(texts)));
}

ScopedCallerTexts::~ScopedCallerTexts() { UseCallerTexts(nullptr); }

}  // namespace nuvarion::board
