// Screen routines every step uses: the title header, the copy spinner and the
// press-Enter pause that erases itself.
#pragma once

#include "module_base/module.h"

namespace nuvarion {

// Clears the screen and draws the title with a rule of the same length under
// it and one empty line, leaving colour 7 set.
void ShowHeader();

// Steps back one column and shows the next spinner character.
void SpinnerStep(Module& m);

// Shows "Press [Enter] to continue...", waits for Enter, then erases the
// prompt a character at a time.
void PauseAndErase();

}  // namespace nuvarion
