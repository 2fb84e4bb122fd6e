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
#include "platform/env.h"
#include "platform/file.h"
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

// INI and template files are DOS text files: CR LF line ends.
std::string Dos(const std::string& text) {
  return platform::CrLfLineEnds(text);
}

bool MakeDir(const std::string& path, std::string& error) {
  if (platform::CurrentEnv().MakeDir(path, 0755) == 0 || errno == EEXIST)
    return true;
  error = "cannot create " + path + ": " + std::strerror(errno);
  return false;
}

bool WriteFile(const std::string& path, const std::string& bytes,
               std::string& error, bool executable = false) {
  platform::FileError failed;
  platform::File out =
      platform::OpenForWriting(path, O_CREAT | O_TRUNC, failed, 0666);
  if (!out.is_open() || !platform::WriteAll(out, bytes, failed) ||
      !out.Close(failed)) {
    error = failed.text;
    return false;
  }
  if (executable) platform::CurrentEnv().ChangeMode(path, 0755);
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
  for (const char* sub : {"text", "pex", "msgbase", "badmail", "node1"}) {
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
         WriteFile(dir + "pex/KALMIR", kKalmir, error, true);
}

}  // namespace nuvarion::board
