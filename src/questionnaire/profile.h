// Copies chosen answers into fields of the caller's user record. Each
// profile key names, for one field, the number of the question whose answer
// goes there.
#pragma once

#include "module_base/module.h"

namespace nuvarion {

// DPHONE, FPHONE, COMPANY and COMMENT, from the follow-up answers. Runs only
// after the follow-up set has been asked.
void ApplyFollowUpProfile(Module& m);

// ADDRESS1, ADDRESS2, ADDRESS3, CITY, STATE, COUNTRY and VPHONE, from the
// main-set answers.
void ApplyMainSetProfile(Module& m);

// Both: a missing key, or a value that is not a question number from 1 to
// 9, leaves its field unchanged. An answer is cut to the field's width.

}  // namespace nuvarion
