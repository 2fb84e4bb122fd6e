// Checks of the values the questionnaire reads: the report's address, the
// question sets, the profile keys and the level upgrade.
#include <strings.h>

#include <string>

#include "board/config/board_keys.h"
#include "messaging/sysop_report.h"
#include "module_base/config_keys.h"
#include "module_base/formats.h"
#include "platform/decimal.h"
#include "platform/text_file.h"
#include "questionnaire/question_sets.h"
#include "sysop/check_context.h"
#include "sysop/key_index.h"

namespace nuvarion::sysop {
namespace {

// Is there a key in the file that was meant to be `known`?
bool Misspelt(const ConfigFile& f, const std::string& known) {
  for (const board::IniEntry& e : f.ini.entries()) {
    const KeyGuess g = GuessKey(e.key);
    if ((g.kind == KeyGuess::kLetterCase || g.kind == KeyGuess::kTypo) &&
        g.known == known)
      return true;
  }
  return false;
}

const char* const kRunEnds = "every run ends before the first question.";

// Where the board stores what the report step posts: netmail (N) in net
// areas only, a message (E) anywhere else, and in an echo area only with the
// board's own address.
void CheckReportAreaKind(CheckContext& ctx, const ConfigFile& f,
                         ReportPostKind type, const board::AreaConfig& area) {
  const std::string which =
      "MSGAREA " + std::to_string(area.number) + " (" + Utf8(area.name) + ")";
  const char* const kLost = " and the report goes to bad mail.";
  const int line = f.Line(keys::kMsgArea.name);
  if (type == ReportPostKind::kNetmail && area.kind != board::AreaKind::kNet) {
    ctx.Add(Severity::kError, f.shown, line, "MSGAREA",
            "MSGTYPE is N (netmail), but " + which + " is " +
                (area.kind == board::AreaKind::kEcho ? "an echo" : "a local") +
                " area, where the board stores no netmail: every caller sees "
                "\"Error posting message (NETMAIL) to sysop\"" +
                kLost + " Name a net area, or write MSGTYPE=E.");
  } else if (type == ReportPostKind::kMessage &&
             area.kind == board::AreaKind::kNet) {
    ctx.Add(Severity::kError, f.shown, line, "MSGAREA",
            "MSGTYPE is E, but " + which +
                " is a net area, which takes netmail "
                "only: every caller sees \"Error posting message (ECHOMAIL) to "
                "sysop\"" +
                kLost + " Name a local or echo area, or write MSGTYPE=N.");
  } else if (type == ReportPostKind::kMessage &&
             area.kind == board::AreaKind::kEcho && !ctx.HasOwnAddress()) {
    ctx.Add(Severity::kError, f.shown, line, "MSGAREA",
            which +
                " is an echo area, but the board has no address of its own "
                "(AKA.PRO): every caller sees \"Error posting message "
                "(ECHOMAIL) to "
                "sysop\"" +
                kLost);
  }
}

}  // namespace

void CheckReportKeys(CheckContext& ctx, const ConfigFile& f) {
  const std::optional<std::string> area = f.Value(keys::kMsgArea.name);
  const int area_line = f.Line(keys::kMsgArea.name);
  if (!area) {
    ctx.Add(Severity::kError, f.shown, 0, "MSGAREA",
            std::string("MSGAREA is not set, so ") + kRunEnds);
  } else if (platform::DecimalValue(*area) == 0) {
    ctx.Add(Severity::kError, f.shown, area_line, "MSGAREA",
            (NotANumber(*area) ? "MSGAREA " + Quoted(*area) + " is not a number"
                               : std::string("MSGAREA is 0")) +
                ", so " + kRunEnds);
  } else if (!ctx.IsArea(platform::DecimalValue(*area))) {
    ctx.Add(Severity::kError, f.shown, area_line, "MSGAREA",
            "MSGAREA " + std::to_string(platform::DecimalValue(*area)) +
                " is not a message area of this board (board.ini has " +
                ctx.AreaList() + "), so the answers never reach the sysop.");
  }
  if (const std::optional<std::string> to = f.Value(keys::kMsgTo.name); !to) {
    ctx.Add(Severity::kError, f.shown, 0, "MSGTO",
            std::string("MSGTO is not set, so ") + kRunEnds);
  } else if (to->empty()) {
    ctx.Add(Severity::kWarning, f.shown, f.Line(keys::kMsgTo.name), "MSGTO",
            "MSGTO is empty, so the answers are addressed to no one and no "
            "sysop finds them as mail of their own.");
  } else if (ctx.board().sysop_name != board::board_keys::kSysopName.fallback &&
             ::strcasecmp(to->c_str(), ctx.board().sysop_name.c_str()) != 0) {
    // The board knows one sysop by name: board.ini's SysopName. Without one
    // (a misspelt key, reported as such) there is no name to hold MSGTO to.
    ctx.Add(Severity::kWarning, f.shown, f.Line(keys::kMsgTo.name), "MSGTO",
            "MSGTO " + Quoted(*to) +
                " is not the sysop this board knows (board.ini's SysopName "
                "is " +
                Quoted(ctx.board().sysop_name) +
                "), so the answers are addressed to someone else.");
  }

  const std::optional<std::string> type = f.Value(keys::kMsgType.name);
  const int type_line = f.Line(keys::kMsgType.name);
  if (!type) {
    ctx.Add(
        Severity::kError, f.shown, 0, "MSGTYPE",
        "MSGTYPE is not set, so the answers are never posted to the sysop.");
    return;
  }
  const ReportPostKind kind = ReportPostKindOf(*type);
  if (kind == ReportPostKind::kNone) {
    ctx.Add(
        Severity::kError, f.shown, type_line, "MSGTYPE",
        "MSGTYPE " + Quoted(*type) +
            " is neither E (a message in MSGAREA) "
            "nor N (netmail), so the answers are never posted to the sysop.");
    return;
  }
  if (area && ctx.IsArea(platform::DecimalValue(*area)))
    CheckReportAreaKind(ctx, f, kind,
                        *ctx.board().FindArea(platform::DecimalValue(*area)));
  if (kind == ReportPostKind::kNetmail) {
    uint8_t address[kAkaAddressSize];
    const long got = platform::ReadBinaryPrefix(ctx.dir() + kAkaFileName,
                                                address, sizeof address);
    if (got < static_cast<long>(kAkaAddressSize)) {
      ctx.Add(Severity::kError, f.shown, type_line, "MSGTYPE",
              "MSGTYPE is N (netmail), but " + std::string(kAkaFileName) + " " +
                  (got < 0 ? std::string("cannot be read")
                           : "holds no complete address (" +
                                 std::to_string(kAkaAddressSize) + " bytes)") +
                  ", so the answers are never posted to the sysop.");
    }
  }
}

void CheckQuestionKeys(CheckContext& ctx, const ConfigFile& f) {
  int first_followup_line = 0;
  for (const QuestionSetKeys* set : {&kMainSetKeys, &kFollowUpSetKeys}) {
    for (int n = kFirstQuestion; n <= kLastQuestion; ++n) {
      const std::string q = set->question.Name(n);
      const bool asked = f.Value(q).has_value();
      if (asked && set == &kFollowUpSetKeys && first_followup_line == 0)
        first_followup_line = f.Line(q);

      const std::string lk = set->length.Name(n);
      if (auto v = f.Value(lk)) {
        const int len = platform::DecimalValue(*v);
        const int used = AnswerLength(*v);
        if (used != len) {
          ctx.Add(Severity::kWarning, f.shown, f.Line(lk), lk,
                  lk + " is " +
                      (NotANumber(*v) ? Quoted(*v) : std::to_string(len)) +
                      ", outside " + std::to_string(kMinLength) + " to " +
                      std::to_string(kMaxLength) + "; answers are then " +
                      std::to_string(used) +
                      (used == 1 ? " character" : " characters") +
                      " long at most.");
        }
      }
      const std::string mk = set->input_mode.Name(n);
      if (auto v = f.Value(mk)) {
        const int mode = platform::DecimalValue(*v);
        if (NotANumber(*v) || InputModeOf(*v) != mode) {
          ctx.Add(Severity::kWarning, f.shown, f.Line(mk), mk,
                  mk + " is " +
                      (NotANumber(*v) ? Quoted(*v) : std::to_string(mode)) +
                      "; input modes are 0 to " + std::to_string(kHighestMode) +
                      ", so mode " + std::to_string(InputModeOf(*v)) +
                      " (any text) is used.");
        }
      }
      const std::string fk = set->force.Name(n);
      if (auto v = f.Value(fk)) {
        if (ForceRuleOf(*v) == ForceRule::kNotAsked) {
          ctx.Add(Severity::kWarning, f.shown, f.Line(fk), fk,
                  fk +
                      (v->empty() ? std::string(" is empty")
                                  : std::string(" ")
                                        .append(Quoted(*v))
                                        .append(" is neither Y nor N")) +
                      ", so " + q + " is never asked; its answer stays empty.");
        }
      }
      // A misspelt question key is reported by itself; its length and
      // mode keys then say nothing new.
      if (!asked && !Misspelt(f, q)) {
        for (const std::string& k : {lk, mk, fk}) {
          if (f.Entry(k) == nullptr) continue;
          ctx.Add(Severity::kWarning, f.shown, f.Line(k), k,
                  k + " has no effect: " + q + " is not set.");
        }
      }
    }
  }
  const bool gate = f.Value(keys::kBoolQuestion.name).has_value();
  const bool kalmir = f.Value(keys::kKalmir.name).has_value();
  if (first_followup_line != 0 && !gate) {
    ctx.Add(Severity::kWarning, f.shown, first_followup_line, "BOOLQUESTION",
            "The follow-up questions are never asked: BOOLQUESTION, the yes/no "
            "question that leads to them, is not set.");
  }
  if (kalmir && !gate) {
    ctx.Add(Severity::kWarning, f.shown, f.Line(keys::kKalmir.name), "KALMIR",
            "KALMIR has no effect: BOOLQUESTION is not set.");
  } else if (kalmir && first_followup_line != 0) {
    ctx.Add(
        Severity::kWarning, f.shown, f.Line(keys::kKalmir.name), "KALMIR",
        "KALMIR is set, so a yes to BOOLQUESTION hands the caller to Kalmir "
        "and the follow-up questions are never asked.");
  }
}

void CheckProfileKeys(CheckContext& ctx, const ConfigFile& f) {
  struct Fed {
    const ProfileField& field;
    const QuestionSetKeys& set;  // the set whose answers fill the field
  };
  std::vector<Fed> fields;
  for (const ProfileField& p : kMainSetProfile)
    fields.push_back({p, kMainSetKeys});
  for (const ProfileField& p : kFollowUpProfile)
    fields.push_back({p, kFollowUpSetKeys});
  for (const Fed& fed : fields) {
    const std::string key = fed.field.key.Name();
    const std::optional<std::string> v = f.Value(key);
    if (!v) continue;
    const int line = f.Line(key);
    const int n = platform::DecimalValue(*v);
    const std::string caller_field =
        std::string("the caller's ") + fed.field.field;
    if (n < kFirstQuestion || n > kLastQuestion) {
      ctx.Add(Severity::kWarning, f.shown, line, key,
              key + " " + Quoted(*v) + " names no question (1 to 9), so " +
                  caller_field + " is left as it is.");
      continue;
    }
    const std::string q = fed.set.question.Name(n);
    if (!f.Value(q)) {
      ctx.Add(Severity::kWarning, f.shown, line, key,
              key + " is " + std::to_string(n) + ", but " + q +
                  " is not set, so " + caller_field + " would be emptied.");
      continue;
    }
    int length = kDefaultLength;
    if (auto lv = f.Value(fed.set.length.Name(n))) length = AnswerLength(*lv);
    const int kept = static_cast<int>(fed.field.width) - 1;
    if (length > kept) {
      ctx.Add(Severity::kWarning, f.shown, line, key,
              key + " takes the answer to " + q + ", which may be " +
                  std::to_string(length) + " characters long; " + caller_field +
                  " keeps " + std::to_string(kept) + ".");
    }
  }
}

void CheckLevelKeys(CheckContext& ctx, const ConfigFile& f) {
  // Keys read from NUVARION.INI alone mean nothing in a language file.
  if (!f.is_main) {
    for (const IniKey* key : kIniKeys) {
      if (key->home != IniHome::kBase || key->form == KeyForm::kLanguageName)
        continue;
      const std::string k = key->Name();
      if (!f.Value(k)) continue;
      ctx.Add(Severity::kWarning, f.shown, f.Line(k), k,
              k + " has no effect in a language file: it is read from "
                  "NUVARION.INI only.");
    }
  }
  for (const IniKey* key :
       {&keys::kToLevel, &keys::kExpLevel, &keys::kExpDate}) {
    // Checked wherever the questionnaire reads it.
    if (!f.is_main && key->home == IniHome::kBase) continue;
    const std::string k = key->Name();
    const std::optional<std::string> v = f.Value(k);
    if (!v) continue;
    const int line = f.Line(k);
    const int value = platform::DecimalValue(*v);
    if (key == &keys::kExpDate) {
      if (NotANumber(*v)) {
        ctx.Add(Severity::kWarning, f.shown, line, k,
                "EXPDATE " + Quoted(*v) +
                    " is not a number, so it counts as 0 "
                    "months: the new level expires on the day it is given.");
      } else if (value < 0 || value > 12) {
        ctx.Add(Severity::kWarning, f.shown, line, k,
                "EXPDATE is " + std::to_string(value) +
                    ", outside 0 to 12 months.");
      }
      continue;
    }
    const char* what = key == &keys::kToLevel
                           ? "new callers get security level 0"
                           : "the level falls back to 0 when it expires";
    if (NotANumber(*v)) {
      ctx.Add(Severity::kWarning, f.shown, line, k,
              k + " " + Quoted(*v) + " is not a number, so " + what + ".");
    } else if (value < 0 || value > 32767) {
      ctx.Add(Severity::kWarning, f.shown, line, k,
              k + " is " + std::to_string(value) +
                  ", outside the security levels 0 to 32767.");
    }
  }
}

}  // namespace nuvarion::sysop
