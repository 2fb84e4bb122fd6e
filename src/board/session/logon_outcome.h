// What a returning caller is told once the password is right (logon.h):
// where their application is, and whether the questionnaire is run. And a
// password the sysop reset: the one-time code, then a new password.
#pragma once

#include "board/session/logon.h"

namespace nuvarion::board {

// By the caller's application: denied (the reason, let go), pending (since
// when, let go), approved (told once, then as registered), registered
// already (the welcome sent, let go), or not finished (the questionnaire
// again, `result` returned as it is). Every text that ends the call ends
// with "Press any key" on a line a person reads. Throws CallerGone.
LogonResult TellOutcome(CallerIo& io, const host::UserRecord& record,
                        const CallerAccount& account, const LogonRules& rules,
                        LogonResult result);

// The one-time code (kLogonTries tries, and one that has expired counts
// for none), then a new password typed twice. True with the new hash in
// `result`; false with `result` made a kLetGo. Throws CallerGone.
bool TypeResetCode(CallerIo& io, const CallerAccount& account,
                   const LogonRules& rules, LogonResult& result);

// "2024-05-01 14:03", the board's local time; "an unknown day" for 0.
std::string BoardTimeText(int64_t seconds);

}  // namespace nuvarion::board
