#include "board/terminal/pager.h"

#include <algorithm>

namespace nuvarion::board {

Pager::Pager(int screen_rows) : page_(std::max(screen_rows - 1, 1)) {}

void Pager::Show(
    std::string_view text, const std::function<void(std::string_view)>& show,
    const std::function<void(std::string_view)>& wait_for_key) const {
  int lines = 0;
  for (size_t start = 0; start < text.size();) {
    const size_t lf = text.find('\n', start);
    const size_t end = lf == std::string_view::npos ? text.size() : lf + 1;
    if (lines == page_) {
      wait_for_key(kMorePrompt);
      lines = 0;
    }
    show(text.substr(start, end - start));
    ++lines;
    start = end;
  }
  if (!text.empty() && text.back() != '\n') show("\r\n");
  wait_for_key(kEndPrompt);
}

std::string Pager::Erase(size_t size, bool plain) {
  if (!plain) return "\r\x1b[K";
  // Appended, not "\r" + …: g++ 12 warns falsely (-Wrestrict) at -O3.
  std::string blank(1, '\r');
  blank.append(size, ' ');
  blank += '\r';
  return blank;
}

}  // namespace nuvarion::board
