// Checks of the values the questionnaire reads: the report's address, the
// question sets, the profile keys and the level upgrade.
#include <algorithm>
#include <cctype>
#include <string>

#include "platform/decimal.h"
#include "platform/text_file.h"
#include "sysop/check_context.h"
#include "sysop/key_index.h"

namespace nuvarion::sysop {
namespace {

constexpr int kMaxAnswer = 25;
constexpr int kPhoneWidth = 15;
constexpr int kAddressSize = 8;  // zone, net, node, point

std::string Numbered(const char* stem, int n) { return stem + std::to_string(n); }

char FirstUpper(const std::string& value) {
  return value.empty() ? '\0'
                       : static_cast<char>(std::toupper(static_cast<unsigned char>(value[0])));
}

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

}  // namespace

void CheckReportKeys(CheckContext& ctx, const ConfigFile& f) {
  const std::optional<std::string> area = f.Value("MSGAREA");
  const int area_line = f.Line("MSGAREA");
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
  if (!f.Value("MSGTO")) {
    ctx.Add(Severity::kError, f.shown, 0, "MSGTO",
            std::string("MSGTO is not set, so ") + kRunEnds);
  }

  const std::optional<std::string> type = f.Value("MSGTYPE");
  const int type_line = f.Line("MSGTYPE");
  if (!type) {
    ctx.Add(Severity::kError, f.shown, 0, "MSGTYPE",
            "MSGTYPE is not set, so the answers are never posted to the sysop.");
    return;
  }
  const char kind = FirstUpper(*type);
  if (kind != 'E' && kind != 'N') {
    ctx.Add(Severity::kError, f.shown, type_line, "MSGTYPE",
            "MSGTYPE " + Quoted(*type) + " is neither E (a message in MSGAREA) "
            "nor N (netmail), so the answers are never posted to the sysop.");
    return;
  }
  if (kind == 'N') {
    uint8_t address[kAddressSize];
    const long got = platform::ReadBinaryPrefix(ctx.dir() + "AKA.PRO", address,
                                                sizeof address);
    if (got < kAddressSize) {
      ctx.Add(Severity::kError, f.shown, type_line, "MSGTYPE",
              std::string("MSGTYPE is N (netmail), but AKA.PRO ") +
                  (got < 0 ? "cannot be read" : "holds no complete address (8 bytes)") +
                  ", so the answers are never posted to the sysop.");
    }
  }
}

void CheckQuestionKeys(CheckContext& ctx, const ConfigFile& f) {
  struct Set {
    const char* prefix;
    const char* question;
    const char* length;
    const char* mode;
    const char* force;
  };
  constexpr Set kSets[] = {
      {"", "question", "length", "inputmode", "ForceAnswer"},
      {"b", "bquestion", "blength", "binputmode", "bForceAnswer"},
  };
  int first_followup_line = 0;
  for (const Set& set : kSets) {
    for (int n = kFirstQuestion; n <= kLastQuestion; ++n) {
      const std::string q = Numbered(set.question, n);
      const bool asked = f.Value(q).has_value();
      if (asked && set.prefix[0] == 'b' && first_followup_line == 0)
        first_followup_line = f.Line(q);

      const std::string lk = Numbered(set.length, n);
      if (auto v = f.Value(lk)) {
        const int len = platform::DecimalValue(*v);
        if (len < 1 || len > kMaxAnswer) {
          ctx.Add(Severity::kWarning, f.shown, f.Line(lk), lk,
                  lk + " is " + (NotANumber(*v) ? Quoted(*v) : std::to_string(len)) +
                      ", outside 1 to 25; answers are then " +
                      (len < 1 ? "1 character" : "25 characters") + " long at most.");
        }
      }
      const std::string mk = Numbered(set.mode, n);
      if (auto v = f.Value(mk)) {
        const int mode = platform::DecimalValue(*v);
        if (NotANumber(*v) || mode < 0 || mode > 4) {
          ctx.Add(Severity::kWarning, f.shown, f.Line(mk), mk,
                  mk + " is " + (NotANumber(*v) ? Quoted(*v) : std::to_string(mode)) +
                      "; input modes are 0 to 4, so mode 0 (any text) is used.");
        }
      }
      const std::string fk = Numbered(set.force, n);
      if (auto v = f.Value(fk)) {
        const char c = FirstUpper(*v);
        if (c != 'Y' && c != 'N') {
          ctx.Add(Severity::kWarning, f.shown, f.Line(fk), fk,
                  fk + (v->empty() ? std::string(" is empty") : " " + Quoted(*v) +
                                                                    " is neither Y nor N") +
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
  const bool gate = f.Value("BOOLQUESTION").has_value();
  const bool kalmir = f.Value("KALMIR").has_value();
  if (first_followup_line != 0 && !gate) {
    ctx.Add(Severity::kWarning, f.shown, first_followup_line, "BOOLQUESTION",
            "The follow-up questions are never asked: BOOLQUESTION, the yes/no "
            "question that leads to them, is not set.");
  }
  if (kalmir && !gate) {
    ctx.Add(Severity::kWarning, f.shown, f.Line("KALMIR"), "KALMIR",
            "KALMIR has no effect: BOOLQUESTION is not set.");
  } else if (kalmir && first_followup_line != 0) {
    ctx.Add(Severity::kWarning, f.shown, f.Line("KALMIR"), "KALMIR",
            "KALMIR is set, so a yes to BOOLQUESTION hands the caller to Kalmir "
            "and the follow-up questions are never asked.");
  }
}

void CheckProfileKeys(CheckContext& ctx, const ConfigFile& f) {
  struct Field {
    const char* key;
    bool followup;
    const char* name;
    bool phone;
  };
  constexpr Field kFields[] = {
      {"ADDRESS1", false, "first address line", false},
      {"ADDRESS2", false, "second address line", false},
      {"ADDRESS3", false, "third address line", false},
      {"CITY", false, "city", false},
      {"STATE", false, "state", false},
      {"COUNTRY", false, "country", false},
      {"VPHONE", false, "voice telephone number", true},
      {"DPHONE", true, "data telephone number", true},
      {"FPHONE", true, "fax number", true},
      {"COMPANY", true, "company", false},
      {"COMMENT", true, "comment", false},
  };
  for (const Field& field : kFields) {
    const std::optional<std::string> v = f.Value(field.key);
    if (!v) continue;
    const int line = f.Line(field.key);
    const int n = platform::DecimalValue(*v);
    const std::string caller_field = std::string("the caller's ") + field.name;
    if (n < kFirstQuestion || n > kLastQuestion) {
      ctx.Add(Severity::kWarning, f.shown, line, field.key,
              std::string(field.key) + " " + Quoted(*v) +
                  " names no question (1 to 9), so " + caller_field +
                  " is left as it is.");
      continue;
    }
    const std::string q = Numbered(field.followup ? "bquestion" : "question", n);
    if (!f.Value(q)) {
      ctx.Add(Severity::kWarning, f.shown, line, field.key,
              std::string(field.key) + " is " + std::to_string(n) + ", but " + q +
                  " is not set, so " + caller_field + " would be emptied.");
      continue;
    }
    if (!field.phone) continue;
    int length = kMaxAnswer;
    if (auto lv = f.Value(Numbered(field.followup ? "blength" : "length", n)))
      length = std::clamp(platform::DecimalValue(*lv), 1, kMaxAnswer);
    if (length > kPhoneWidth) {
      ctx.Add(Severity::kWarning, f.shown, line, field.key,
              std::string(field.key) + " takes the answer to " + q +
                  ", which may be " + std::to_string(length) +
                  " characters long; " + caller_field + " keeps 15.");
    }
  }
}

void CheckLevelKeys(CheckContext& ctx, const ConfigFile& f) {
  for (const char* key : {"TOLEVEL", "EXPLEVEL", "EXPDATE"}) {
    const std::optional<std::string> v = f.Value(key);
    if (!v) continue;
    const int line = f.Line(key);
    const std::string k = key;
    if (!f.is_main) {
      ctx.Add(Severity::kWarning, f.shown, line, k,
              k + " has no effect in a language file: it is read from "
                  "NUVARION.INI only.");
      continue;
    }
    const int value = platform::DecimalValue(*v);
    if (k == "EXPDATE") {
      if (NotANumber(*v)) {
        ctx.Add(Severity::kWarning, f.shown, line, k,
                "EXPDATE " + Quoted(*v) + " is not a number, so it counts as 0 "
                "months: the new level expires on the day it is given.");
      } else if (value < 0 || value > 12) {
        ctx.Add(Severity::kWarning, f.shown, line, k,
                "EXPDATE is " + std::to_string(value) +
                    ", outside 0 to 12 months.");
      }
      continue;
    }
    const char* what = k == "TOLEVEL" ? "new callers get security level 0"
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
