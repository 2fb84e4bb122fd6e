#include "sysop/config_check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>

#include "board/demo/demo_board.h"
#include "module_base/config_keys.h"
#include "platform/env.h"
#include "platform/fault_injecting_env.h"
#include "tests/support/scripted_host.h"

namespace nuvarion::sysop {
namespace {

using testing::TempDir;

// One change to a file of the demo board: `from` replaced by `to`, or `to`
// appended as a line when `from` is empty. A `to` of nullptr deletes the file.
// With a `mode`, the file's permission bits are set instead.
struct Edit {
  const char* file;
  const char* from;
  const char* to;
  int mode = -1;
};

struct Case {
  const char* name;
  std::vector<Edit> edits;
  // What the check must find: nothing when `key` and `text` are both "".
  Severity severity;
  const char* file;
  const char* at;  // text of the line reported; "" for line 0
  const char* key;
  const char* text;   // a part of the problem's text
  bool alone = true;  // no other problem
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

constexpr Severity E = Severity::kError;
constexpr Severity W = Severity::kWarning;

class DemoBoard {
 public:
  DemoBoard() {
    std::string error;
    EXPECT_TRUE(board::LayOutDemoBoard(dir_.path(), error)) << error;
  }
  const std::string& dir() const { return dir_.path(); }

  void Apply(const Edit& e) const {
    if (e.mode >= 0) {
      ASSERT_EQ(::chmod((dir() + e.file).c_str(), static_cast<mode_t>(e.mode)),
                0)
          << e.file;
      return;
    }
    if (e.to == nullptr) {
      std::remove((dir() + e.file).c_str());
      return;
    }
    std::string text = dir_.Read(e.file);
    if (e.from[0] == '\0') {
      text += std::string(e.to) + "\r\n";
    } else {
      const size_t at = text.find(e.from);
      ASSERT_NE(at, std::string::npos) << e.from << " not in " << e.file;
      text.replace(at, std::string_view(e.from).size(), e.to);
    }
    dir_.Write(e.file, text);
  }

  // The 1-based number of the first line of `file` holding `part`.
  int LineOf(const std::string& file, const std::string& part,
             bool last = false) const {
    const std::string text = dir_.Read(file);
    const size_t at = last ? text.rfind(part) : text.find(part);
    if (at == std::string::npos) return -1;
    int line = 1;
    for (size_t i = 0; i < at; ++i) line += text[i] == '\n';
    return line;
  }

  int LastLineOf(const std::string& file, const std::string& part) const {
    return LineOf(file, part, true);
  }

  CheckReport Check() const {
    CheckReport report;
    std::string error;
    EXPECT_TRUE(CheckBoardConfig(dir(), report, error)) << error;
    return report;
  }

 private:
  TempDir dir_;
};

std::string Describe(const std::vector<Problem>& problems) {
  std::string out;
  for (const Problem& p : problems)
    out += "  " + p.file + ":" + std::to_string(p.line) + " [" + p.key + "] " +
           p.text + "\n";
  return out;
}

const Edit kOneTemplate = {"NUVDEU.INI", "WILLKOMM.TXT", "WELCOME.TXT"};

const Case kCases[] = {
    // board.ini settings the board's record cannot hold whole.
    {"SysopNameOf36",
     {{"board.ini", "SysopName = Alex Sysop",
       "SysopName = Alexander Maximilian Sysop-Sysopowski-Jr"}},
     E,
     "board.ini",
     "SysopName = ",
     "SysopName",
     "SysopName is 40 characters long; at most 35 fit the board's record",
     false},
    {"SysopNameOf35",
     {{"board.ini", "SysopName = Alex Sysop",
       "SysopName = Alexander Maximilian Sysop-Sysopows"},
      {"NUVARION.INI", "MSGTO=Alex Sysop",
       "MSGTO=Alexander Maximilian Sysop-Sysopows"},
      {"NUVDEU.INI", "MSGTO=Alex Sysop",
       "MSGTO=Alexander Maximilian Sysop-Sysopows"}},
     E,
     "",
     "",
     "",
     ""},
    {"AbsolutePexDirOf81",
     {{"board.ini", "PexDir = pex",
       "PexDir = /srv/a-rather-long-folder-name/for-the-companion-modules/"
       "of-this-board/pex.d.1234"}},
     E,
     "board.ini",
     "PexDir = ",
     "PexDir",
     "81 characters long as a full path; at most 80",
     false},
    // board.ini against the keys and sections the board reads.
    {"SysopNameMisspelt",
     {{"board.ini", "SysopName =", "SysopNmae ="}},
     E,
     "board.ini",
     "SysopNmae",
     "SysopNmae",
     "Did you mean SysopName? Until it is, the sysop is called \"Sysop\": "
     "welcome messages "
     "come \"From: Sysop\""},
    {"SysopNameLowerCase",
     {{"board.ini", "SysopName =", "sysopname ="}},
     E,
     "board.ini",
     "sysopname",
     "sysopname",
     "letter case included. Write SysopName."},
    {"SysopNameWithComment",
     {{"board.ini", "SysopName = Alex Sysop",
       "SysopName   =   Alex Sysop   ; that is me"}},
     E,
     "",
     "",
     "",
     ""},
    {"BoardSectionMisspelt",
     {{"board.ini", "[Board]", "[Borad]"}},
     E,
     "board.ini",
     "[Borad]",
     "",
     "Did you mean [Board]? None of its keys is read, so the sysop is called "
     "\"Sysop\""},
    {"BoardSectionLowerCase",
     {{"board.ini", "[Board]", "[board]"}},
     E,
     "board.ini",
     "[board]",
     "",
     "Did you mean [Board]?"},
    {"IdleSecondsMisspelt",
     {{"board.ini", "IdleSeconds", "IdelSeconds"}},
     W,
     "board.ini",
     "IdelSeconds",
     "IdelSeconds",
     "Did you mean IdleSeconds?"},
    {"AreaNameMisspelt",
     {{"board.ini", "Name = Welcome", "Nmae = Welcome"}},
     W,
     "board.ini",
     "Nmae = Welcome",
     "Nmae",
     "Did you mean Name?"},
    {"AreaKindMisspelt",
     {{"board.ini", "Kind = net", "Knid = net"}},
     E,
     "board.ini",
     "Knid",
     "Knid",
     "Did you mean Kind?"},
    {"AreaSectionMisspelt",
     {{"board.ini", "[Area 4]", "[Aera 4]"}},
     E,
     "board.ini",
     "[Aera 4]",
     "",
     "Did you mean [Area 4]?"},
    {"AreaSectionWithoutBlank",
     {{"board.ini", "[Area 4]", "[Area4]"}},
     E,
     "board.ini",
     "[Area4]",
     "",
     "Did you mean [Area 4]?"},
    {"AreaSectionAnyCase",
     {{"board.ini", "[Area 4]", "[AREA 4]"}},
     E,
     "",
     "",
     "",
     ""},
    {"UnknownSection",
     {{"board.ini", "", "[Colours]\r\nMenu = blue"}},
     W,
     "board.ini",
     "[Colours]",
     "",
     "[Colours] is not a section the board reads"},
    {"BoardKeyInAreaSection",
     {{"board.ini", "", "SysopName = Alex"}},
     W,
     "board.ini",
     "SysopName = Alex\r\n",
     "SysopName",
     "read in [Board] only, so this line does nothing"},
    {"BoardKeyOnlyInAreaSection",
     {{"board.ini", "SysopName = Alex Sysop", ""},
      {"board.ini", "", "SysopName = Alex Sysop"}},
     E,
     "board.ini",
     "SysopName = Alex Sysop",
     "SysopName",
     "read in [Board] only, so the sysop"},
    {"UnknownBoardKey",
     {{"board.ini", "Nodes = 4", "Nodes = 4\r\nColour = blue"}},
     W,
     "board.ini",
     "Colour",
     "Colour",
     "\"Colour\" is not a key the board reads in [Board]."},
    {"BoardKeySetTwice",
     {{"board.ini", "Nodes = 4", "Nodes = 4\r\nNodes = 2"}},
     W,
     "board.ini",
     "Nodes = 2",
     "Nodes",
     "only the first value (line"},
    // The places board.ini names.
    {"LogFolderMissing",
     {{"board.ini", "Log = system.log", "Log = logs/system.log"}},
     E,
     "board.ini",
     "Log = ",
     "Log",
     "there is no folder logs/, so the log cannot be written and every log "
     "line goes to "
     "standard error."},
    {"LogFolderPresent",
     {{"board.ini", "Log = system.log", "Log = logs/system.log"},
      {"logs/old.log", "", "x"}},
     E,
     "",
     "",
     "",
     ""},
    {"LogIsAFolder",
     {{"board.ini", "Log = system.log", "Log = logs"},
      {"logs/old.log", "", "x"}},
     E,
     "board.ini",
     "Log = ",
     "Log",
     "is a folder"},
    {"SharedBase",
     {{"board.ini", "Base = msgbase/welcome", "Base = msgbase/sysop"}},
     E,
     "board.ini",
     "Base = msgbase/sysop\r\n\r\n[Area 3]",
     "Base",
     "Areas 1 and 2 share the Base msgbase/sysop: each shows the other's "
     "messages, and "
     "`nuvarion answers` exports every report twice."},
    {"SharedBaseByAnotherPath",
     {{"board.ini", "Base = msgbase/support",
       "Base = msgbase/../msgbase/netmail"}},
     E,
     "board.ini",
     "Base = msgbase/../",
     "Base",
     "Areas 3 and 4 share the Base"},
    {"SharedBaseInOtherLetterCase",
     {{"msgbase/sysop.jhr", "", "JAM"},
      {"board.ini", "Base = msgbase/welcome", "Base = msgbase/SYSOP"}},
     E,
     "board.ini",
     "Base = msgbase/SYSOP",
     "Base",
     "Areas 1 and 2 share the Base"},
    {"SharedFolderOtherNames",
     {{"board.ini", "Base = msgbase/welcome", "Base = msgbase/sysop2"}},
     E,
     "",
     "",
     "",
     ""},
    {"BaseOutsideBoard",
     {{"board.ini", "Base = msgbase/support", "Base = ../other-bbs/support"}},
     W,
     "board.ini",
     "Base = ../",
     "Base",
     "lies outside the board directory. That is allowed (an area may use "
     "another BBS's base)"},
    // Companion modules.
    {"DialChekMissing",
     {{"pex/DIALCHEK.PEX", "", nullptr}},
     W,
     "board.ini",
     "PexDir = ",
     "PexDir",
     "There is no DIALCHEK.PEX in pex/, so runs skip"},
    {"DialChekNotExecutable",
     {{"pex/DIALCHEK.PEX", "", "", 0644}},
     E,
     "board.ini",
     "PexDir = ",
     "PexDir",
     "pex/DIALCHEK.PEX is not executable"},
    {"KalmirMissing",
     {{"NUVARION.INI", ";KALMIR=yes", "KALMIR=yes"},
      {"pex/KALMIR", "", nullptr}},
     E,
     "NUVARION.INI",
     "KALMIR=",
     "KALMIR",
     "there is no KALMIR or KALMIR.PEX in pex/: callers who answer yes to "
     "BOOLQUESTION get "
     "neither Kalmir nor the follow-up questions",
     false},
    {"KalmirNotExecutable",
     {{"NUVARION.INI", ";KALMIR=yes", "KALMIR=yes"},
      {"pex/KALMIR", "", "", 0600}},
     E,
     "NUVARION.INI",
     "KALMIR=",
     "KALMIR",
     "pex/KALMIR is not executable",
     false},
    {"KalmirAsPex",
     {{"NUVARION.INI", ";KALMIR=yes", "KALMIR=yes"},
      {"pex/KALMIR", "", nullptr},
      {"pex/kalmir.pex", "", "#!/bin/sh\n"},
      {"pex/kalmir.pex", "", "", 0755}},
     W,
     "NUVARION.INI",
     "KALMIR=",
     "KALMIR",
     "hands the caller to Kalmir"},
    // Offers that would send the board's own files.
    {"RulesOfferEverything",
     {{"NUVARION.INI", "..\\text\\RULES.TXT", "..\\*"}},
     E,
     "NUVARION.INI",
     "RULESFILE=",
     "RULESFILE",
     "RULESFILE ..\\* offers the board's own files to every caller: AKA.PRO, "
     "board.ini, "
     "LIMITS.PRO, NUVARION.INI and NUVDEU.INI, and once the board writes them, "
     "msgid.dat,"},
    {"RulesOfferWrittenFiles",
     {{"NUVARION.INI", "..\\text\\RULES.TXT", "..\\*.dat"},
      {"users.dat", "", "u"},
      {"system.log", "", "l"}},
     E,
     "NUVARION.INI",
     "RULESFILE=",
     "RULESFILE",
     "offers the board's own files to every caller: users.dat, and once the "
     "board writes it, "
     "msgid.dat."},
    {"InfoOfferLog",
     {{"NUVDEU.INI", "..\\text\\INFO.TXT", "..\\SYSTEM.*"}},
     E,
     "NUVDEU.INI",
     "INFOFILE=",
     "INFOFILE",
     "once the board writes it, system.log.",
     false},
    {"InfoOfferMessageBase",
     {{"NUVDEU.INI", "..\\text\\INFO.TXT", "..\\msgbase\\*"}},
     E,
     "NUVDEU.INI",
     "INFOFILE=",
     "INFOFILE",
     "msgbase/netmail.jdt",
     false},
    {"InfoOfferNodeFolder",
     {{"NUVDEU.INI", "..\\text\\INFO.TXT", "*.TMP"},
      {"node1/NUVARION.TMP", "", "x"}},
     E,
     "NUVDEU.INI",
     "INFOFILE=",
     "INFOFILE",
     "every caller: node1/NUVARION.TMP."},
    {"RulesPatternOfTextOnly",
     {{"NUVARION.INI", "..\\text\\RULES.TXT", "..\\text\\RULES.*"}},
     E,
     "",
     "",
     "",
     ""},
    {"RulesWholeTextFolder",
     {{"NUVARION.INI", "..\\text\\RULES.TXT", "..\\text\\*"}},
     E,
     "",
     "",
     "",
     ""},
    {"RulesInBoardFolder",
     {{"NUVARION.INI", "..\\text\\RULES.TXT", "..\\RULES.TXT"},
      {"RULES.TXT", "", "Be nice"}},
     E,
     "",
     "",
     "",
     ""},
    // Keys the module never finds.
    {"LetterCase",
     {{"NUVARION.INI", "question1=", "Question1="}},
     W,
     "NUVARION.INI",
     "Question1=",
     "Question1",
     "letter case included. Write question1."},
    {"MixedCaseKey",
     {{"NUVARION.INI", "RULESASK=", "RulesAsk="}},
     W,
     "NUVARION.INI",
     "RulesAsk=",
     "RulesAsk",
     "Write RULESASK."},
    {"LowerCaseInLanguageFile",
     {{"NUVDEU.INI", "WelcomeMsgArea=", "welcomemsgarea="}},
     W,
     "NUVDEU.INI",
     "WelcomeMsgFile=",
     "WelcomeMsgFile",
     "WelcomeMsgArea is not",
     false},
    {"NearTypo",
     {{"NUVARION.INI", "CITY=3", "CTIY=3"}},
     W,
     "NUVARION.INI",
     "CTIY=",
     "CTIY",
     "Did you mean CITY?"},
    {"NumberedTypo",
     {{"NUVARION.INI", "bquestion3=", "bqeustion3="}},
     W,
     "NUVARION.INI",
     "bqeustion3=",
     "bqeustion3",
     "Did you mean bquestion3?",
     false},
    {"QuestionTen",
     {{"NUVARION.INI", "", "question10=Ten"}},
     W,
     "NUVARION.INI",
     "question10=",
     "question10",
     "numbered 1 to 9"},
    {"UnknownKey",
     {{"NUVARION.INI", "", "COLOUR=blue"}},
     W,
     "NUVARION.INI",
     "COLOUR=",
     "COLOUR",
     "is not a key the questionnaire reads."},
    {"SetTwice",
     {{"NUVARION.INI", "", "MSGTO=Somebody Else"}},
     W,
     "NUVARION.INI",
     "MSGTO=Somebody",
     "MSGTO",
     "only the first value (line"},
    {"LanguageFileMissing",
     {{"NUVARION.INI", "..\\NUVDEU", "..\\NUVESP"}},
     W,
     "NUVARION.INI",
     "Deutsch=",
     "Deutsch",
     "NUVESP.INI does not exist"},
    {"LanguageWithExtension",
     {{"NUVARION.INI", "..\\NUVDEU", "..\\NUVDEU.INI"}},
     W,
     "NUVARION.INI",
     "Deutsch=",
     "Deutsch",
     "adds .INI itself"},
    // The report's address.
    {"MsgAreaMissing",
     {{"NUVARION.INI", "MSGAREA=1\r\n", ""}},
     E,
     "NUVARION.INI",
     "",
     "MSGAREA",
     "MSGAREA is not set"},
    {"MsgAreaText",
     {{"NUVARION.INI", "MSGAREA=1", "MSGAREA=one"}},
     E,
     "NUVARION.INI",
     "MSGAREA=",
     "MSGAREA",
     "\"one\" is not a number"},
    {"MsgAreaZero",
     {{"NUVARION.INI", "MSGAREA=1", "MSGAREA=0"}},
     E,
     "NUVARION.INI",
     "MSGAREA=",
     "MSGAREA",
     "MSGAREA is 0"},
    {"MsgAreaNotOnBoard",
     {{"NUVDEU.INI", "MSGAREA=1", "MSGAREA=7"}},
     E,
     "NUVDEU.INI",
     "MSGAREA=",
     "MSGAREA",
     "7 is not a message area of this board (board.ini has 1, 2, 3 and 4)"},
    {"MsgToMissing",
     {{"NUVDEU.INI", "MSGTO=Alex Sysop\r\n", ""}},
     E,
     "NUVDEU.INI",
     "",
     "MSGTO",
     "MSGTO is not set"},
    {"MsgToEmpty",
     {{"NUVARION.INI", "MSGTO=Alex Sysop", "MSGTO="}},
     W,
     "NUVARION.INI",
     "MSGTO=",
     "MSGTO",
     "MSGTO is empty"},
    {"MsgToNotTheSysop",
     {{"NUVDEU.INI", "MSGTO=Alex Sysop", "MSGTO=Alex Sysup"}},
     W,
     "NUVDEU.INI",
     "MSGTO=",
     "MSGTO",
     "\"Alex Sysup\" is not the sysop this board knows (board.ini's "
     "SysopName is \"Alex Sysop\")"},
    {"MsgToTheSysopInOtherLetterCase",
     {{"NUVDEU.INI", "MSGTO=Alex Sysop", "MSGTO=ALEX SYSOP"}},
     E,
     "",
     "",
     "",
     ""},
    {"MsgTypeLocal",
     {{"NUVARION.INI", "MSGTYPE=E", "MSGTYPE=Local"}},
     E,
     "NUVARION.INI",
     "MSGTYPE=",
     "MSGTYPE",
     "\"Local\" is neither E"},
    {"MsgTypeMissing",
     {{"NUVARION.INI", "MSGTYPE=E\r\n", ""}},
     E,
     "NUVARION.INI",
     "",
     "MSGTYPE",
     "never posted"},
    {"NetmailWithoutAka",
     {{"NUVARION.INI", "MSGTYPE=E", "MSGTYPE=N"},
      {"NUVARION.INI", "MSGAREA=1", "MSGAREA=3"},
      {"AKA.PRO", "", nullptr}},
     E,
     "NUVARION.INI",
     "MSGTYPE=",
     "MSGTYPE",
     "AKA.PRO cannot be read"},
    {"NetmailShortAka",
     {{"NUVARION.INI", "MSGTYPE=E", "MSGTYPE=netmail"},
      {"NUVARION.INI", "MSGAREA=1", "MSGAREA=3"},
      {"AKA.PRO", "", nullptr},
      {"AKA.PRO", "", "1234"}},
     E,
     "NUVARION.INI",
     "MSGTYPE=",
     "MSGTYPE",
     "holds no complete address"},
    {"NetmailWithAka",
     {{"NUVARION.INI", "MSGTYPE=E", "MSGTYPE=Netmail"},
      {"NUVARION.INI", "MSGAREA=1", "MSGAREA=3"}},
     E,
     "",
     "",
     "",
     ""},
    // The kind of area each post goes to, as the board stores it.
    {"NetmailToLocalArea",
     {{"NUVARION.INI", "MSGTYPE=E", "MSGTYPE=N"}},
     E,
     "NUVARION.INI",
     "MSGAREA=",
     "MSGAREA",
     "MSGAREA 1 (Sysop reports) is a local area, where the board stores no "
     "netmail: every "
     "caller sees \"Error posting message (NETMAIL) to sysop\" and the report "
     "goes to bad mail."},
    {"NetmailToEchoArea",
     {{"NUVDEU.INI", "MSGTYPE=E", "MSGTYPE=N"},
      {"NUVDEU.INI", "MSGAREA=1", "MSGAREA=4"}},
     E,
     "NUVDEU.INI",
     "MSGAREA=",
     "MSGAREA",
     "is an echo area, where the board stores no netmail"},
    {"MessageToNetArea",
     {{"NUVARION.INI", "MSGAREA=1", "MSGAREA=3"}},
     E,
     "NUVARION.INI",
     "MSGAREA=",
     "MSGAREA",
     "\"Error posting message (ECHOMAIL) to sysop\""},
    {"MessageToEchoArea",
     {{"NUVARION.INI", "MSGAREA=1", "MSGAREA=4"}},
     E,
     "",
     "",
     "",
     ""},
    {"MessageToEchoAreaWithoutAka",
     {{"NUVARION.INI", "MSGAREA=1", "MSGAREA=4"}, {"AKA.PRO", "", nullptr}},
     E,
     "NUVARION.INI",
     "MSGAREA=",
     "MSGAREA",
     "no address of its own (AKA.PRO)"},
    {"WelcomeToNetArea",
     {{"NUVDEU.INI", "WelcomeMsgArea=2", "WelcomeMsgArea=3"}},
     E,
     "NUVDEU.INI",
     "WelcomeMsgArea=",
     "WelcomeMsgArea",
     "is a net area, which takes netmail only: every new caller sees \"Error "
     "posting "
     "message\" and the welcome message goes to bad mail."},
    {"WelcomeToEchoArea",
     {{"NUVDEU.INI", "WelcomeMsgArea=2", "WelcomeMsgArea=4"}},
     E,
     "",
     "",
     "",
     ""},
    // Numbers and texts of the question sets.
    {"LengthTooLong",
     {{"NUVARION.INI", "length5=20", "length5=30"}},
     W,
     "NUVARION.INI",
     "length5=",
     "length5",
     "outside 1 to 25"},
    {"LengthZero",
     {{"NUVARION.INI", "blength2=15", "blength2=0"}},
     W,
     "NUVARION.INI",
     "blength2=",
     "blength2",
     "outside 1 to 25",
     false},
    {"ModeFive",
     {{"NUVARION.INI", "inputmode6=4", "inputmode6=5"}},
     W,
     "NUVARION.INI",
     "inputmode6=",
     "inputmode6",
     "mode 0 (any text) is used"},
    {"ModeText",
     {{"NUVDEU.INI", "inputmode1=2", "inputmode1=abc"}},
     W,
     "NUVDEU.INI",
     "inputmode1=",
     "inputmode1",
     "\"abc\""},
    {"ForceNeitherYNorN",
     {{"NUVARION.INI", "ForceAnswer3=Y", "ForceAnswer3=1"}},
     W,
     "NUVARION.INI",
     "ForceAnswer3=",
     "ForceAnswer3",
     "question3 is never asked"},
    {"ForceYes",
     {{"NUVARION.INI", "bForceAnswer1=Y", "bForceAnswer1=yes please"}},
     W,
     "",
     "",
     "",
     ""},
    {"QuestionCut",
     {{"NUVARION.INI", "question8=Where did you hear of this board?",
       "question8=Where did you hear of this board, and from whom?"}},
     W,
     "NUVARION.INI",
     "question8=",
     "question8",
     "only the first 46 are read: \"Where did you hear of this board, and from "
     "who\""},
    {"LengthWithoutQuestion",
     {{"NUVARION.INI", "question9=What do you like to talk about?\r\n", ""}},
     W,
     "NUVARION.INI",
     "length9=",
     "length9",
     "question9 is not set",
     false},
    {"FollowUpWithoutGate",
     {{"NUVARION.INI", "BOOLQUESTION=", ";BOOLQUESTION="}},
     W,
     "NUVARION.INI",
     "bquestion1=",
     "BOOLQUESTION",
     "never asked"},
    {"KalmirHidesFollowUp",
     {{"NUVARION.INI", ";KALMIR=yes", "KALMIR=yes"}},
     W,
     "NUVARION.INI",
     "KALMIR=",
     "KALMIR",
     "hands the caller to Kalmir"},
    // Profile keys.
    {"ProfileNoQuestion",
     {{"NUVARION.INI", "CITY=3", "CITY=0"}},
     W,
     "NUVARION.INI",
     "CITY=",
     "CITY",
     "names no question"},
    {"ProfileUnsetQuestion",
     {{"NUVARION.INI", "DPHONE=2", "DPHONE=7"}},
     W,
     "NUVARION.INI",
     "DPHONE=",
     "DPHONE",
     "bquestion7 is not set"},
    {"PhoneTooLong",
     {{"NUVDEU.INI", "VPHONE=5", "VPHONE=2"}},
     W,
     "NUVDEU.INI",
     "VPHONE=",
     "VPHONE",
     "may be 25 characters long"},
    // Level keys.
    {"ExpDateThirteen",
     {{"NUVARION.INI", "EXPDATE=3", "EXPDATE=13"}},
     W,
     "NUVARION.INI",
     "EXPDATE=",
     "EXPDATE",
     "outside 0 to 12"},
    {"ExpDateTwelve",
     {{"NUVARION.INI", "EXPDATE=3", "EXPDATE=12"}},
     W,
     "",
     "",
     "",
     ""},
    {"ToLevelText",
     {{"NUVARION.INI", "TOLEVEL=20", "TOLEVEL=high"}},
     W,
     "NUVARION.INI",
     "TOLEVEL=",
     "TOLEVEL",
     "security level 0"},
    {"LevelInLanguageFile",
     {{"NUVDEU.INI", "", "EXPLEVEL=10"}},
     W,
     "NUVDEU.INI",
     "EXPLEVEL=",
     "EXPLEVEL",
     "no effect in a language file"},
    // Files named and missing.
    {"RulesMissing",
     {{"NUVARION.INI", "RULES.TXT", "REGELN.TXT"}},
     W,
     "NUVARION.INI",
     "RULESFILE=",
     "RULESFILE",
     "no such file as text/REGELN.TXT"},
    {"InfoPattern",
     {{"NUVDEU.INI", "..\\text\\INFO.TXT", "..\\TEXT\\*.txt"}},
     W,
     "",
     "",
     "",
     ""},
    {"InfoDrive",
     {{"NUVDEU.INI", "..\\text\\INFO.TXT", "C:\\PB\\INFO.TXT"}},
     W,
     "NUVDEU.INI",
     "INFOFILE=",
     "INFOFILE",
     "drive letter"},
    {"ScreenMissing",
     {{"NUVARION.INI", "ANSI2=NUVEND", "ANSI2=GOODBYE"}},
     W,
     "NUVARION.INI",
     "ANSI2=",
     "ANSI2",
     ".ANS, .AVT and .ASC"},
    {"ScreenWithPath",
     {{"NUVDEU.INI", "ANSI1=NUVSTART", "ANSI1=..\\X"}},
     W,
     "NUVDEU.INI",
     "ANSI1=",
     "ANSI1",
     "holds a path"},
    {"ScreenLowerCase",
     {{"NUVDEU.INI", "ANSI1=NUVSTART", "ANSI1=nuvstart"}},
     W,
     "",
     "",
     "",
     ""},
    {"TemplateMissing",
     {{"NUVDEU.INI", "WILLKOMM.TXT", "WILLKOMMEN.TXT"}},
     E,
     "NUVDEU.INI",
     "WelcomeMsgFile=",
     "WelcomeMsgFile",
     "every run ends at the welcome message"},
    {"WelcomeAreaNotOnBoard",
     {{"NUVARION.INI", "WelcomeMsgArea=2", "WelcomeMsgArea=12"}},
     W,
     "NUVARION.INI",
     "WelcomeMsgArea=",
     "WelcomeMsgArea",
     "no welcome message is sent"},
    // One template for both files, so that the problem is found once.
    {"LimitsMissing",
     {{"LIMITS.PRO", "", nullptr}, kOneTemplate},
     W,
     "text/WELCOME.TXT",
     "~T",
     "",
     "LIMITS.PRO cannot be read"},
    {"LimitsWithoutLevel",
     {{"NUVARION.INI", "TOLEVEL=20", "TOLEVEL=25"}, kOneTemplate},
     W,
     "text/WELCOME.TXT",
     "~T",
     "",
     "no record for level 25"},
    // Template codes.
    {"LowerCaseCode",
     {{"text/WELCOME.TXT", "Hello ~N", "Hello ~n"}},
     W,
     "text/WELCOME.TXT",
     "Hello",
     "",
     "\"~n\" is not a template code, so both characters are left out. "
     "Codes are upper case: write ~N."},
    {"TildeAtLineEnd",
     {{"text/WELCOME.TXT", "Hello ~N,", "Hello ~N~"}},
     W,
     "text/WELCOME.TXT",
     "Hello",
     "",
     "the next line joins this one"},
    // The catalogues of the board's texts.
    {"CatalogueLacksATextAndHasAnUnknownOne",
     {{"languages/Deutsch.ini", "More = -- Weiter --\r\n", ""},
      {"languages/Deutsch.ini", "", "Mehr = -- Weiter --"}},
     W,
     "languages/Deutsch.ini",
     "",
     "",
     "1 text is missing and shown in English: More.",
     false},
    {"CatalogueUnknownText",
     {{"languages/English.ini", "", "Goodbye = Bye"}},
     W,
     "languages/English.ini",
     "Goodbye = Bye",
     "Goodbye",
     "unknown text Goodbye"},
    {"CatalogueSameYesAndNoKeys",
     {{"languages/Deutsch.ini", "YesKey = J", "YesKey = N"}},
     W,
     "languages/Deutsch.ini",
     "NoKey = N",
     "YesKey",
     "must be one character each and differ"},
    {"LanguageWithoutCatalogue",
     {{"languages/Deutsch.ini", nullptr, nullptr}},
     W,
     "languages/",
     "",
     "",
     "No catalogue Deutsch.ini for the language \"Deutsch\""},
    {"BoardLanguageWithoutCatalogue",
     {{"board.ini", "Language = English",
       "Language = Fran\xC3\xA7"
       "ais"}},
     W,
     "languages/",
     "",
     "",
     "No catalogue Fran\xC3\xA7"
     "ais.ini"},
    {"NonAsciiCodePageQuestion",
     {{"languages/Deutsch.ini", "mit je zwei Punkten darauf?",
       "mit zwei Punkten dar\xC3\xBC"
       "ber?"}},
     W,
     "languages/Deutsch.ini",
     "",
     "CodePageQuestion",
     "every character beyond ASCII is shown as ?"},
    {"TildeAtEnd",
     {{"text/WELCOME.TXT", "\r\n~S\r\n", "\r\n~S ~"}},
     W,
     "text/WELCOME.TXT",
     "~S ~",
     "",
     "ends with a tilde"},
    {"TildeAfterCtrlZ",
     {{"text/WELCOME.TXT", "", "\x1A~q~"}},
     W,
     "",
     "",
     "",
     ""},
};

class CheckCaseTest : public ::testing::TestWithParam<Case> {};

TEST_P(CheckCaseTest, FindsTheProblem) {
  const Case& c = GetParam();
  DemoBoard board;
  for (const Edit& e : c.edits) board.Apply(e);
  const CheckReport report = board.Check();
  const std::string all = Describe(report.problems);
  if (c.key[0] == '\0' && c.text[0] == '\0') {
    EXPECT_TRUE(report.problems.empty()) << all;
    return;
  }
  const int line = c.at[0] == '\0' ? 0 : board.LineOf(c.file, c.at);
  const Problem* found = nullptr;
  for (const Problem& p : report.problems) {
    if (p.file == c.file && p.key == c.key &&
        p.text.find(c.text) != std::string::npos)
      found = &p;
  }
  ASSERT_NE(found, nullptr)
      << "wanted " << c.file << " [" << c.key << "] " << c.text << "\ngot:\n"
      << all;
  EXPECT_EQ(found->severity, c.severity) << all;
  EXPECT_EQ(found->line, line) << all;
  if (c.alone) {
    EXPECT_EQ(report.problems.size(), 1u) << all;
  }
}

INSTANTIATE_TEST_SUITE_P(Board, CheckCaseTest, ::testing::ValuesIn(kCases),
                         [](const auto& test) {
                           return std::string(test.param.name);
                         });

TEST(CheckBoardConfigTest, ErrorsComeFirstThenFilesInReadingOrderByLine) {
  DemoBoard board;
  board.Apply({"NUVDEU.INI", "ANSI1=NUVSTART", "ANSI1=NONE"});
  board.Apply({"NUVARION.INI", "EXPDATE=3", "EXPDATE=40"});
  board.Apply({"NUVARION.INI", "ANSI1=NUVSTART", "ANSI1=NONE"});
  board.Apply({"NUVDEU.INI", "MSGAREA=1", "MSGAREA=9"});
  const CheckReport report = board.Check();
  std::vector<std::string> order;
  for (const Problem& p : report.problems)
    order.push_back(p.file + " " + p.key);
  EXPECT_EQ(order, (std::vector<std::string>{
                       "NUVDEU.INI MSGAREA", "NUVARION.INI ANSI1",
                       "NUVARION.INI EXPDATE", "NUVDEU.INI ANSI1"}));
  EXPECT_EQ(report.files, (std::vector<std::string>{
                              "board.ini", "NUVARION.INI", "NUVDEU.INI",
                              "text/WELCOME.TXT", "text/WILLKOMM.TXT"}));
}

TEST(CheckBoardConfigTest, ValuesAreShownInUtf8) {
  DemoBoard board;
  // ü is 0x81 in code page 437.
  board.Apply({"NUVDEU.INI", "inputmode1=2", "inputmode1=\x81"});
  const CheckReport report = board.Check();
  ASSERT_EQ(report.problems.size(), 1u) << Describe(report.problems);
  EXPECT_NE(report.problems[0].text.find("\"\xC3\xBC\""), std::string::npos)
      << report.problems[0].text;

  // Control bytes are shown escaped, never raw.
  DemoBoard escaped;
  escaped.Apply({"NUVDEU.INI", "inputmode1=2", "inputmode1=\x1b"});
  const CheckReport with_escape = escaped.Check();
  ASSERT_EQ(with_escape.problems.size(), 1u) << Describe(with_escape.problems);
  EXPECT_NE(with_escape.problems[0].text.find("\"\\x1b\""), std::string::npos)
      << with_escape.problems[0].text;
  EXPECT_EQ(with_escape.problems[0].text.find('\x1b'), std::string::npos);
}

// Every key of the questionnaire's table spelt out, numbered keys with their
// question number.
std::vector<std::pair<const IniKey*, std::string>> EveryKeyName() {
  std::vector<std::pair<const IniKey*, std::string>> out;
  for (const IniKey* key : kIniKeys) {
    if (key->form == KeyForm::kLanguageName) continue;
    if (!key->numbered()) {
      out.emplace_back(key, key->Name());
      continue;
    }
    for (int n = kFirstQuestion; n <= kLastQuestion; ++n)
      out.emplace_back(key, key->Name(n));
  }
  return out;
}

bool HasProblem(const CheckReport& report, const std::string& file,
                const std::string& key, const std::string& part) {
  for (const Problem& p : report.problems) {
    if (p.file == file && p.key == key &&
        p.text.find(part) != std::string::npos)
      return true;
  }
  return false;
}

// The check cuts a value where the questionnaire's table says a run does.
TEST(CheckKnowsTheKeyTableTest, ValuesLongerThanTheTableKeepsAreReported) {
  DemoBoard board;
  std::string ini;
  for (const auto& [key, name] : EveryKeyName())
    ini += name + "=" + std::string(static_cast<size_t>(key->limit) + 1, '7') +
           "\r\n";
  board.Apply({"NUVARION.INI", "", nullptr});
  board.Apply({"NUVARION.INI", "", ini.c_str()});
  const CheckReport report = board.Check();
  for (const auto& [key, name] : EveryKeyName()) {
    SCOPED_TRACE(name);
    // Only the first character, or the presence, of these counts.
    const bool whole_value_used =
        key != &keys::kForceAnswer && key != &keys::kBForceAnswer &&
        key != &keys::kMsgType && key != &keys::kKalmir;
    const std::string cut =
        "only the first " + std::to_string(key->limit) + " are read: \"" +
        std::string(static_cast<size_t>(key->limit), '7') + "\".";
    EXPECT_EQ(HasProblem(report, "NUVARION.INI", name, cut), whole_value_used)
        << Describe(report.problems);
  }
}

// A key the table reads from NUVARION.INI alone is reported in a language
// file; every other key is not.
TEST(CheckKnowsTheKeyTableTest,
     KeysOfNuvarionIniAloneAreReportedInALanguageFile) {
  DemoBoard board;
  for (const auto& [key, name] : EveryKeyName()) {
    const std::string line = name + "=1";
    board.Apply({"NUVDEU.INI", "", line.c_str()});
  }
  const CheckReport report = board.Check();
  for (const auto& [key, name] : EveryKeyName()) {
    SCOPED_TRACE(name);
    EXPECT_EQ(
        HasProblem(report, "NUVDEU.INI", name, "no effect in a language file"),
        key->home == IniHome::kBase)
        << Describe(report.problems);
  }
}

// Named files are looked for under the name a run keeps: a name cut at the
// table's limit is found, whatever followed it.
TEST(CheckKnowsTheKeyTableTest, FileNamesAreCutWhereTheRunCutsThem) {
  struct Named {
    const IniKey& key;
    const char* now;     // the demo board's value
    const char* prefix;  // the start of the value: where the file lies
    const char* dir;     // the same, below the board directory
  };
  const Named named[] = {
      {keys::kAnsi1, "NUVSTART", "", "text/"},
      {keys::kAnsi2, "NUVEND", "", "text/"},
      {keys::kRulesFile, "..\\text\\RULES.TXT", "..\\text\\", "text/"},
      {keys::kInfoFile, "..\\text\\INFO.TXT", "..\\text\\", "text/"},
      {keys::kWelcomeMsgFile, "..\\text\\WELCOME.TXT", "..\\text\\", "text/"},
  };
  DemoBoard board;
  for (const Named& n : named) {
    const std::string prefix = n.prefix;
    const std::string kept =
        std::string(static_cast<size_t>(n.key.limit) - prefix.size(), 'A');
    board.Apply({(std::string(n.dir) + kept).c_str(), "", "Hello"});
    const std::string from = std::string(n.key.name) + "=" + n.now;
    const std::string to =
        std::string(n.key.name) + "=" + prefix + kept + "B.TXT";
    board.Apply({"NUVARION.INI", from.c_str(), to.c_str()});
  }
  const CheckReport report = board.Check();
  for (const Named& n : named) {
    SCOPED_TRACE(n.key.name);
    // The value's length is all there is to say.
    int problems = 0;
    for (const Problem& p : report.problems)
      problems += p.file == "NUVARION.INI" && p.key == n.key.name;
    EXPECT_EQ(problems, 1) << Describe(report.problems);
    EXPECT_TRUE(
        HasProblem(report, "NUVARION.INI", n.key.name, "only the first"));
  }
}

// Every setting `run` would refuse is an error of its own, with its line:
// none hides the next, and the rest of the board is still checked.
TEST(CheckBoardConfigTest, ListsEveryFaultOfBoardIni) {
  DemoBoard board;
  const Edit edits[] = {
      {"board.ini", "IdleSeconds = 300", "IdleSeconds = 5min"},
      {"board.ini", "Nodes = 4", "Nodes = four"},
      {"board.ini", "Kind = net\r\n", "Kind = netmail\r\n"},
      {"board.ini", "Base = msgbase/welcome", "Base ="},
      {"board.ini", "", "[Area 1]\r\nBase = msgbase/other"},
      {"board.ini", "AbandonedDays = 30", "AbandonedDays = -1"},
      {"NUVARION.INI", "MSGAREA=1", "MSGAREA=9"},
  };
  for (const Edit& e : edits) board.Apply(e);
  struct Wanted {
    const char* at;
    const char* key;
    const char* text;
  } const wanted[] = {
      {"IdleSeconds = 5min", "IdleSeconds",
       "IdleSeconds must be a whole number from 0 to 86400, not \"5min\""},
      {"Nodes = four", "Nodes", "from 1 to 999, not \"four\""},
      {"Kind = netmail", "Kind", "Kind must be local, echo or net"},
      {"Base =\r", "Base", "[Area 2] has no Base"},
      {"[Area 1]\r\nBase = msgbase/other", "", "area 1 is defined twice"},
      {"AbandonedDays = -1", "AbandonedDays", "from 0 to 36500"},
  };
  const CheckReport report = board.Check();
  const std::string all = Describe(report.problems);
  for (const Wanted& w : wanted) {
    SCOPED_TRACE(w.text);
    // The second [Area 1] is the one reported.
    const int line = w.key[0] == '\0' ? board.LastLineOf("board.ini", w.at)
                                      : board.LineOf("board.ini", w.at);
    bool found = false;
    for (const Problem& p : report.problems) {
      found = found ||
              (p.file == "board.ini" && p.key == w.key && p.line == line &&
               p.severity == E && p.text.find(w.text) != std::string::npos);
    }
    EXPECT_TRUE(found) << "line " << line << "\n" << all;
  }
  // Beyond board.ini, the questionnaire is still checked.
  EXPECT_TRUE(HasProblem(report, "NUVARION.INI", "MSGAREA", "9 is not")) << all;
}

TEST(CheckBoardConfigTest, BoardThatCannotBeRead) {
  struct Broken {
    const char* name;
    std::vector<Edit> edits;
    const char* reason;
  };
  const Broken cases[] = {
      {"no board.ini", {{"board.ini", "", nullptr}}, "board.ini"},
      {"no NUVARION.INI", {{"NUVARION.INI", "", nullptr}}, "NUVARION.INI"},
  };
  for (const Broken& b : cases) {
    SCOPED_TRACE(b.name);
    DemoBoard board;
    for (const Edit& e : b.edits) board.Apply(e);
    CheckReport report;
    std::string error;
    EXPECT_FALSE(CheckBoardConfig(board.dir(), report, error));
    EXPECT_NE(error.find(b.reason), std::string::npos) << error;
  }
  CheckReport report;
  std::string error;
  EXPECT_FALSE(CheckBoardConfig("/nonexistent/board", report, error));
}

// A board of many areas is checked in work that grows with their number,
// not its square (4000 areas took over two minutes when every pair of bases
// was looked up on disk): counted as folder listings, which each lookup of
// a base that does not exist yet costs.
TEST(ConfigCheckTest, AreasAreCheckedInWorkThatGrowsWithTheirNumber) {
  auto listings = [](int areas) {
    DemoBoard board;
    std::string extra;
    for (int n = 100; n < 100 + areas; ++n) {
      extra += "[Area " + std::to_string(n) + "]\r\nName = Area " +
               std::to_string(n) + "\r\nKind = local\r\nBase = msgbase/a" +
               std::to_string(n) + "\r\n";
    }
    board.Apply({"board.ini", "", extra.c_str()});
    platform::FaultInjectingEnv env(platform::PosixEnv());
    platform::ScopedEnv scoped(env);
    const CheckReport report = board.Check();
    EXPECT_TRUE(report.problems.empty());
    return env.Count(platform::EnvCall::kList);
  };
  const std::int64_t few = listings(40), many = listings(160);
  // Four times the areas: four times the lookups and a little, never the
  // sixteen times of every pair.
  EXPECT_LT(many, 6 * few + 20) << few << " listings for 40 areas";
  RecordProperty("listings", std::to_string(few) + " " + std::to_string(many));
}

}  // namespace
}  // namespace nuvarion::sysop
