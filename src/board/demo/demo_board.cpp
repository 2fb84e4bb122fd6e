#include "board/demo/demo_board.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

#include "board/config/board_config.h"
#include "board/config/field_limits.h"
#include "board/texts/catalogue_file.h"
#include "platform/env.h"
#include "platform/file.h"
#include "platform/file_access.h"
#include "platform/file_names.h"
#include "platform/line_ends.h"

namespace nuvarion::board {
namespace {

// The board's own settings.
constexpr char kBoardIni[] =
    R"(; board.ini: the settings of the board itself (not of the questionnaire).
[Board]
SysopName = Alex Sysop
; Number of nodes (lines) of this board. With 2 or more, the questionnaire
; tells the other nodes what the caller is doing (userdoes.<node>).
Nodes = 4
; System log, relative to this directory.
Log = system.log
; Screens shown by menu function 15, and companion modules run by 60.
TextDir = text
PexDir = pex
; Bodies of posts that could not be stored land here, named in the log.
BadMailDir = badmail
; A caller who types nothing for this many seconds is treated as gone.
IdleSeconds = 300
; A finished application waits for the sysop (nuvarion review, nuvarion
; applications approve/deny); auto approves it at once.
Validation = sysop
; An application left unfinished this many days is removed.
AbandonedDays = 30
; The board's own language, as the language list at signup names it, and
; the folder of the board's texts per language (languages/LANGUAGE.ini).
Language = English
LanguageDir = languages

; Presets for approving an application; the first one is the default.
[Validation Regular]
Level = 20
ExpiresDays = 0
Note = A regular member

[Validation Trial]
Level = 15
ExpiresDays = 30
Note = A month on trial

; Message areas: JAM bases (Base is the path without extension).
[Area 1]
Name = Sysop reports
Kind = local
Base = msgbase/sysop

[Area 2]
Name = Welcome
Kind = local
Base = msgbase/welcome

[Area 3]
Name = Netmail
Kind = net
Base = msgbase/netmail

[Area 4]
Name = Nuvarion support echo
Kind = echo
Base = msgbase/support
)";

// The questionnaire. File names are relative to the node directory, which is
// the current directory during a run, so the board can be moved as a whole.
constexpr char kNuvarionIni[] = R"(; NUVARION.INI: the new-user questionnaire.
; Keys are written exactly as here, letter case included. Lines starting
; with ';' are comments. A key that is missing takes the default given.

; --- Languages ----------------------------------------------------------
; <language name of the caller's record> = <INI file without .INI>, as a
; full path or relative to the node directory (the current directory while
; the questionnaire runs). A language file is a complete questionnaire of its own;
; TOLEVEL, EXPLEVEL and EXPDATE are always read from this file.
Deutsch=..\NUVDEU

; --- Screens -------------------------------------------------------------
; Shown at the start and at the end (board text directory; .ANS, .AVT or
; .ASC is found by itself). At most 9 characters.
ANSI1=NUVSTART
ANSI2=NUVEND

; --- Where the answers go (both required) -------------------------------
; Message area number of the report, and the name it is addressed to.
MSGAREA=1
MSGTO=Alex Sysop
; E: a message in MSGAREA.  N: netmail to this board's own address (AKA.PRO),
; then MSGAREA must be a netmail area.
MSGTYPE=E

; --- The main questions (up to nine) ------------------------------------
; questionN   the question, at most 46 characters
; lengthN     longest answer, 1 to 25 (default 25)
; inputmodeN  0 any text, 1 all capitals, 2 Capitalised Words, 3 digits,
;             4 telephone number (default 0)
; ForceAnswerN  Y: asked until answered; N: asked once; anything else: not asked
question1=Your real name
length1=25
inputmode1=2
ForceAnswer1=Y
question2=Street and number
length2=25
inputmode2=2
ForceAnswer2=N
question3=Postal code and city
length3=25
inputmode3=2
ForceAnswer3=Y
question4=State or province
length4=25
inputmode4=2
question5=Country
length5=20
inputmode5=1
ForceAnswer5=Y
question6=Voice telephone number
length6=15
inputmode6=4
ForceAnswer6=Y
question7=Year of birth
length7=4
inputmode7=3
question8=Where did you hear of this board?
length8=25
inputmode8=0
question9=What do you like to talk about?
length9=25
inputmode9=0

; --- The follow-up set, behind a yes/no question -----------------------
BOOLQUESTION=Do you want to tell us about your business?
; KALMIR: when present (any value), a yes hands the caller to the companion
; module Kalmir instead of asking the follow-up questions.
;KALMIR=yes
bquestion1=Company name
blength1=25
binputmode1=2
bForceAnswer1=Y
bquestion2=Data telephone number
blength2=15
binputmode2=4
bquestion3=Fax number
blength3=15
binputmode3=4
bquestion4=Anything else the sysop should know?
blength4=25
binputmode4=0

; --- Copy answers into the caller's record -----------------------------
; <field>=<question number>. Main set: ADDRESS1-3, CITY, STATE, COUNTRY,
; VPHONE. Follow-up set: DPHONE, FPHONE, COMPANY, COMMENT.
ADDRESS1=2
ADDRESS2=3
CITY=3
STATE=4
COUNTRY=5
VPHONE=6
COMPANY=1
DPHONE=2
FPHONE=3
COMMENT=4

; --- Files offered for download ----------------------------------------
; RULESFILE/INFOFILE: a file (wildcards allowed); RULESASK/INFOASK: the
; question (at most 46 characters; a built-in one when missing).
RULESFILE=..\text\RULES.TXT
RULESASK=Download the rules of this board?
INFOFILE=..\text\INFO.TXT
INFOASK=Download the board information?

; --- Level upgrade (read from this file only) --------------------------
TOLEVEL=20
EXPLEVEL=10
; Months until the level falls back to EXPLEVEL.
EXPDATE=3

; --- Welcome message ---------------------------------------------------
; Template codes: ~N caller, ~S sysop, ~L level, ~X expiry level,
; ~E expiry date, ~T and ~K the level's limits from LIMITS.PRO, ~~ a tilde.
WelcomeMsgFile=..\text\WELCOME.TXT
WelcomeMsgArea=2
)";

constexpr char kGermanIni[] =
    R"(; NUVDEU.INI: the questionnaire for callers whose language is Deutsch.
ANSI1=NUVSTART
ANSI2=NUVEND
MSGAREA=1
MSGTO=Alex Sysop
MSGTYPE=E
question1=Ihr wirklicher Name
inputmode1=2
ForceAnswer1=Y
question2=Strasse und Hausnummer
inputmode2=2
question3=Postleitzahl und Ort
inputmode3=2
ForceAnswer3=Y
question4=Land
length4=20
inputmode4=1
question5=Telefonnummer
length5=15
inputmode5=4
ADDRESS1=2
CITY=3
COUNTRY=4
VPHONE=5
RULESFILE=..\text\RULES.TXT
RULESASK=Die Regeln dieser Box herunterladen?
INFOFILE=..\text\INFO.TXT
INFOASK=Informationen zur Box herunterladen?
WelcomeMsgFile=..\text\WILLKOMM.TXT
WelcomeMsgArea=2
)";

constexpr char kWelcome[] = R"(Hello ~N,

welcome to the board! Your answers have reached ~S, and your account is
ready:

  Security level ........ ~L
  Time per day .......... ~T minutes
  Downloads per day ..... ~K KB
  Valid until ........... ~E (then level ~X)

Have fun, and mind the ~~ in your file names.

~S
)";

// Written in UTF-8, as a sysop's editor leaves it; the board reads it in
// code page 437 for the questionnaire.
constexpr char kGermanWelcome[] = R"(Hallo ~N,

willkommen in der Box! Ihre Antworten sind bei ~S angekommen, und Ihr
Zugang ist bereit:

  Sicherheitsstufe ...... ~L
  Zeit pro Tag .......... ~T Minuten
  Downloads pro Tag ..... ~K KB
  Gültig bis ............ ~E (danach Stufe ~X)

Viel Spaß, und grüßen Sie die ~~ in Ihren Dateinamen.

~S
)";

constexpr char kRules[] =
    "Rules of the board\r\n\r\n1. Be kind.\r\n2. No illegal files.\r\n";
constexpr char kInfo[] =
    "About this board\r\n\r\nA demo board of Nuvarion.\r\n";

// Screens are code page 437 with ANSI colour; a Ctrl-Z and a record after it
// (as ANSI editors leave) must never show.
std::string StartScreen() {
  std::string s = "\x1b[0;1;36m\xC9";
  s.append(40, '\xCD');
  s += "\xBB\r\n\xBA\x1b[1;33m   Welcome, new caller!                 "
       "\x1b[1;36m\xBA\r\n\xC8";
  s.append(40, '\xCD');
  s += "\xBC\x1b[0m\r\n\x1A"
       "SAUCE00 demo screen record";
  return s;
}

std::string EndScreen() {
  return "\x1b[0;1;32m  Thank you. Enjoy the board!\x1b[0m\r\n\x1A"
         "SAUCE00";
}

// DIALCHEK: a companion module that looks at the caller's line. The demo's
// is a small script.
constexpr char kDialChek[] = R"(#!/bin/sh
echo "DialChek: line check done."
)";
constexpr char kKalmir[] = R"(#!/bin/sh
echo "Kalmir: nothing to ask today ($*)."
)";

std::string LimitsPro() {
  struct Row {
    uint16_t level;
    int16_t t, k;
  };
  const Row rows[] = {{10, 30, 500}, {20, 60, 2000}, {100, 240, 32000}};
  std::string out;
  for (const Row& r : rows) {
    std::string rec(28, '\0');
    rec[0] = static_cast<char>(r.level & 0xFF);
    rec[1] = static_cast<char>(r.level >> 8);
    rec[2] = static_cast<char>(r.t & 0xFF);
    rec[3] = static_cast<char>((r.t >> 8) & 0xFF);
    rec[4] = static_cast<char>(r.k & 0xFF);
    rec[5] = static_cast<char>((r.k >> 8) & 0xFF);
    out += rec;
  }
  return out;
}

std::string AkaPro() {
  // 2:280/1.0, then a second address.
  const uint16_t words[] = {2, 280, 1, 0, 2, 280, 100, 0};
  std::string out;
  for (uint16_t w : words) {
    out += static_cast<char>(w & 0xFF);
    out += static_cast<char>(w >> 8);
  }
  return out;
}

constexpr char kGermanTexts[] =
    R"(; languages/Deutsch.ini: what the board itself says to callers whose
; language is Deutsch (the questionnaire's own texts are in NUVDEU.INI).
; KEY = text; in double quotes the blanks at either end are kept, \n is a
; line end, {1} and {2} stand for a name, a number or a time. A text left
; out is shown in English; nuvarion check names what is missing.
YesKey = J
NoKey = N
YesNoDefaultYes = "[J/n] "
YesNoDefaultNo = "[j/N] "
Yes = Ja
No = Nein
PressAnyKey = Bitte eine Taste drücken
More = -- Weiter --
PressAnyKeyToContinue = Weiter mit einer beliebigen Taste...
IdleWarning = Sie haben eine Weile nichts getippt: der Anruf endet in {1} Sekunden, wenn Sie keine Taste drücken.
IdleWarningOneSecond = Sie haben eine Weile nichts getippt: der Anruf endet in 1 Sekunde, wenn Sie keine Taste drücken.
; Shown before the board knows how the terminal draws umlauts: ASCII only.
CodePageQuestion = Welche Zeile zeigt die Buchstaben a, o und u mit je zwei Punkten darauf?
CodePageChoice = "Bitte 1 oder 2 tippen: "
LinesBusy = Alle Leitungen dieser Box sind belegt. Bitte rufen Sie später wieder an.
CannotTakeCall = Diese Box kann Ihren Anruf gerade nicht annehmen. Bitte rufen Sie später wieder an.
LogonTitle = Anmeldung
LogonIntro = Bitte geben Sie Ihren Namen ein. Neue Anrufer: den Namen, unter dem Sie hier bekannt sein möchten.
YourName = "Ihr Name: "
NameEmpty = Bitte geben Sie einen Namen ein.
NamePrintable = Ein Name darf nur druckbare Zeichen enthalten.
NameTooLong = Dieser Name ist zu lang: ein Name hat höchstens {1} Zeichen.
NameNotAvailable = Dieser Name ist nicht verfügbar.
NameDenied = Dieser Name ist nicht verfügbar. Bitte wählen Sie einen anderen.
CannotTakeCallers = Die Box kann gerade keine Anrufer annehmen.
SignUpAsk = Hier heißt niemand {1}. Als {1} anmelden?
TooManyNewCallers = Von Ihrer Adresse kommen in dieser Stunde keine neuen Anrufer mehr. Bitte rufen Sie später wieder an.
WelcomeNew = Willkommen, {1}! Sie sind neu hier.
NoNameAccepted = Kein Name konnte angenommen werden. Auf Wiedersehen.
NameJustTaken = Dieser Name wurde gerade auf einer anderen Leitung vergeben. Bitte rufen Sie wieder an.
YourPassword = "Ihr Passwort: "
PasswordWrong = Das Passwort ist falsch.
ThreeWrongPasswords = Dreimal ein falsches Passwort. Auf Wiedersehen.
NameLockedOut = Zu viele falsche Passwörter: dieser Name kann sich von hier eine Weile nicht anmelden. Bitte rufen Sie später wieder an.
PasswordsLockedOut = Zu viele falsche Passwörter. Bitte rufen Sie später wieder an.
DoorCallersName = Dieser Name gehört einem Anrufer über die Tür eines anderen Boards. Bitte rufen Sie über jenes Board an.
NoPasswordAskSysop = Dieser Name hat kein Passwort. Bitte bitten Sie den Sysop, eines zu setzen.
ChooseFirstPassword = Willkommen zurück, {1}. Ihr Name hat noch kein Passwort: bitte wählen Sie jetzt eines.
ChoosePassword = "Wählen Sie ein Passwort (mindestens {1} Zeichen; es wird nicht angezeigt): "
PasswordTooShort = Ein Passwort braucht mindestens {1} Zeichen.
PasswordAgain = "Bitte das Passwort noch einmal: "
PasswordsDiffer = Die beiden Passwörter sind nicht gleich.
CannotTakeNewCallers = Die Box kann gerade keine neuen Anrufer annehmen.
NoPasswordSet = Es konnte kein Passwort gesetzt werden. Auf Wiedersehen.
WhichLanguage = Welche Sprache möchten Sie?
LanguageChoice = "Ihre Wahl (1-{1}, Eingabe für 1): "
LanguageNumber = Bitte eine Zahl von 1 bis {1} eingeben.
ApplicationDenied = Ihr Antrag wurde nicht angenommen ({1}).
SysopReason = "Die Begründung des Sysops: "
ApplicationPending = Willkommen zurück, {1}. Ihr Antrag wartet seit {2} auf den Sysop.\nSie erfahren es hier, sobald er entschieden ist. Bitte rufen Sie später wieder an.
ApplicationApproved = Gute Nachricht, {1}: Ihr Antrag wurde angenommen ({2}).
QuestionnaireAgain = Willkommen zurück, {1}. Ihr Fragebogen wurde nicht beendet: er beginnt jetzt von vorn.
RegisteredAlready = Sie sind bereits angemeldet, {1}.
WelcomeYouWereSent = Die Willkommensnachricht, die Sie bekommen haben:
ThanksGoodbye = Danke für Ihren Anruf. Auf Wiedersehen!
UnknownDay = unbekannt
ResetExpired = Ihr Passwort wurde zurückgesetzt, aber der Code dafür ist abgelaufen. Bitte fragen Sie den Sysop nach einem neuen.
ResetIntro = Ihr Passwort wurde vom Sysop zurückgesetzt.
ResetCodePrompt = "Bitte den Einmal-Code, den Sie bekommen haben: "
ResetCodeWrong = Dieser Code ist falsch.
ThreeWrongCodes = Dreimal ein falscher Code. Auf Wiedersehen.
ResetCodeRight = Der Code stimmt. Wählen Sie jetzt Ihr neues Passwort.
Sending = Sende {1} mit ZMODEM: starten Sie jetzt Ihren ZMODEM-Download; fünfmal Strg-X bricht ab.
DoorLevel = Ihre Sicherheitsstufe auf dieser Box ist jetzt {1}.
NoDownloadStarted = Innerhalb von {1} Sekunden begann kein ZMODEM-Download: die Übertragung ist abgebrochen.
)";

constexpr char kEnglishTextsHeading[] =
    R"(; languages/English.ini: what the board itself says to its callers in
; the board's own language (board.ini Language). Change a text here, or copy
; this file to languages/LANGUAGE.ini for the callers of another language.
; KEY = text; in double quotes the blanks at either end are kept, \n is a
; line end, {1} and {2} stand for a name, a number or a time. A text left
; out is shown in English; nuvarion check names what is missing.
)";

// INI and template files are DOS text files: CR LF line ends.
std::string Dos(const std::string& text) {
  return platform::CrLfLineEnds(text);
}

bool MakeDir(const std::string& path, std::string& error) {
  platform::FileError failed;
  if (platform::MakeDirectory(path, failed)) return true;
  error = "cannot create " + path + ": " + std::strerror(failed.code);
  return false;
}

// The programs get execute wherever the file has read: the owner's (and
// with a Group, the group's), no one else's.
bool WriteFile(const std::string& path, const std::string& bytes,
               std::string& error, bool executable = false) {
  platform::FileError failed;
  platform::File out =
      platform::OpenForWriting(path, O_CREAT | O_TRUNC, failed);
  if (!out.is_open() || !platform::WriteAll(out, bytes, failed)) {
    error = failed.text;
    return false;
  }
  if (executable) {
    const platform::CreationAccess& access = platform::CurrentCreationAccess();
    if (platform::CurrentEnv().ChangeAccess(
            out.fd(), access.file_mode | ((access.file_mode & 0444) >> 2),
            access.group) != 0) {
      error = "cannot make " + path + " a program: " + std::strerror(errno);
      return false;
    }
  }
  if (!out.Close(failed)) {
    error = failed.text;
    return false;
  }
  return true;
}

}  // namespace

bool LayOutDemoBoard(const std::string& dir, std::string& error) {
  return LayOutDemoBoard(dir, kDemoSysop, error);
}

bool LayOutDemoBoard(const std::string& dir_in, const std::string& sysop,
                     std::string& error) {
  if (sysop.empty() || sysop.find_first_of("\r\n;") != std::string::npos ||
      sysop.front() == ' ' || sysop.back() == ' ') {
    error =
        "the sysop's name must be a name on one line, without ';' and "
        "blanks around it";
    return false;
  }
  BoardConfig named_only;
  named_only.sysop_name = sysop;
  for (const FitProblem& p : ConfigFitProblems(named_only)) {
    if (p.key != "SysopName") continue;
    error = p.text;
    return false;
  }
  // The three places the demo names its sysop.
  auto named = [&](const char* text) {
    std::string out = text;
    const std::string demo = kDemoSysop;
    for (size_t at = out.find(demo); at != std::string::npos;
         at = out.find(demo, at + sysop.size()))
      out.replace(at, demo.size(), sysop);
    return Dos(out);
  };
  if (!MakeDir(dir_in, error)) return false;
  const std::string real = platform::RealPathOf(dir_in);
  if (real.empty()) {
    error = "cannot open " + dir_in + ": " + std::strerror(errno);
    return false;
  }
  const std::string dir = real + "/";
  if (!board::AcceptBoardDir(dir, error)) return false;
  if (platform::Exists(dir + "board.ini")) {
    error = dir + " already holds a board (board.ini exists)";
    return false;
  }
  for (const char* sub :
       {"text", "pex", "msgbase", "badmail", "node1", "languages"}) {
    if (!MakeDir(dir + sub, error)) return false;
  }
  return WriteFile(dir + "board.ini", named(kBoardIni), error) &&
         WriteFile(dir + "NUVARION.INI", named(kNuvarionIni), error) &&
         WriteFile(dir + "NUVDEU.INI", named(kGermanIni), error) &&
         WriteFile(dir + "LIMITS.PRO", LimitsPro(), error) &&
         WriteFile(dir + "AKA.PRO", AkaPro(), error) &&
         WriteFile(dir + "text/WELCOME.TXT", Dos(kWelcome), error) &&
         WriteFile(dir + "text/WILLKOMM.TXT", Dos(kGermanWelcome), error) &&
         WriteFile(dir + "text/RULES.TXT", kRules, error) &&
         WriteFile(dir + "text/INFO.TXT", kInfo, error) &&
         WriteFile(dir + "text/NUVSTART.ANS", StartScreen(), error) &&
         WriteFile(dir + "text/NUVEND.ANS", EndScreen(), error) &&
         WriteFile(dir + "pex/DIALCHEK.PEX", kDialChek, error, true) &&
         WriteFile(dir + "pex/KALMIR", kKalmir, error, true) &&
         WriteFile(dir + "languages/English.ini",
                   Dos(CatalogueFileText(Catalogue(), kEnglishTextsHeading)),
                   error) &&
         WriteFile(dir + "languages/Deutsch.ini", Dos(kGermanTexts), error);
}

}  // namespace nuvarion::board
