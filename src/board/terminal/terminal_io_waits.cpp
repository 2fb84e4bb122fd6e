// The waits of a terminal line beyond the module's own: a field that starts
// with an earlier answer in it, and the key pressed before the line drops.
#include "board/terminal/line_editor.h"
#include "board/terminal/terminal_io.h"
#include "board/texts/caller_texts.h"

namespace nuvarion::board {

std::string TerminalIo::ReadFieldStartingWith(int max_length, int mode,
                                              const std::string& start) {
  KnowCodePage();
  LineEditor editor(max_length, mode);
  std::string echo;
  editor.StartWith(start, echo);
  Echo(echo);
  return Edit(editor);
}

void TerminalIo::PressAnyKey() {
  KnowCodePage();
  Flush();
  WaitForKey(Text(TextId::kPressAnyKey));
}

}  // namespace nuvarion::board
