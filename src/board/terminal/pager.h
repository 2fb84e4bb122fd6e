// Shows a screen file a page at a time, as a person reads it: lines as the
// file has them (ANSI art that moves the cursor about is drawn as it is),
// one page per screen's height less the prompt's row, "-- More --" between
// pages, and "Press any key to continue..." once the screen is out, so it
// stays until the caller has seen it.
//
// Contract: the pager only decides what goes out in which order; `show`
// sends text (already with CR LF line ends), `wait_for_key` shows a prompt,
// waits for a key and takes the prompt off again. Either may throw
// CallerGone, which the pager lets through.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace nuvarion::board {

class Pager {
 public:
  static constexpr std::string_view kMorePrompt = "-- More --";
  static constexpr std::string_view kEndPrompt = "Press any key to continue...";

  // `screen_rows`: the caller's screen height.
  explicit Pager(int screen_rows);

  void Show(std::string_view text,
            const std::function<void(std::string_view)>& show,
            const std::function<void(std::string_view)>& wait_for_key) const;

  // What takes a prompt of `size` characters off the line again, the
  // cursor left at the line's start. A plain terminal cannot erase to the
  // end of the line: blanks do.
  static std::string Erase(size_t size, bool plain);

 private:
  int page_;  // lines per page
};

}  // namespace nuvarion::board
