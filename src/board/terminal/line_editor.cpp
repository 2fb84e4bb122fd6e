#include "board/terminal/line_editor.h"

#include <algorithm>

#include "board/terminal/caller_io.h"

namespace nuvarion::board {
namespace {

constexpr char kBeep = 0x07;
constexpr char kStepBack = 0x08;

}  // namespace

LineEditor::LineEditor(int max_length, int mode, char mask)
    : max_(max_length > 0 ? static_cast<size_t>(max_length) : 0),
      mode_(mode),
      mask_(mask) {}

void LineEditor::Show(size_t from, size_t count, std::string& echo) const {
  if (from >= text_.size()) return;
  count = std::min(count, text_.size() - from);
  if (mask_ != 0) {
    echo.append(count, mask_);
  } else {
    echo.append(text_, from, count);
  }
}

void LineEditor::Normalise() {
  for (size_t i = 0; i < text_.size(); ++i) {
    char c = ApplyInputMode(text_[i], mode_, i == 0 ? 0 : text_[i - 1]);
    if (c != 0) text_[i] = c;
  }
}

void LineEditor::StartWith(const std::string& start, std::string& echo) {
  const std::string before = text_;
  const size_t before_cursor = cursor_;
  text_.clear();
  for (char c : start) {
    if (text_.size() >= max_) break;
    const char taken =
        ApplyInputMode(c, mode_, text_.empty() ? 0 : text_.back());
    if (taken != 0) text_ += taken;
  }
  cursor_ = text_.size();
  replace_on_type_ = !text_.empty();
  Redraw(before, before_cursor, echo);
}

bool LineEditor::Apply(const Key& key, std::string& echo) {
  if (replace_on_type_ && key.kind != KeyKind::kEnter) {
    replace_on_type_ = false;
    if (key.kind == KeyKind::kChar) {
      // The old answer goes; the character typed starts the new one.
      const std::string before = text_;
      const size_t before_cursor = cursor_;
      text_.clear();
      cursor_ = 0;
      Redraw(before, before_cursor, echo);
    }
  }
  if (key.kind == KeyKind::kChar && text_.size() >= max_) {
    echo += kBeep;  // a full field: nothing to redraw
    return false;
  }
  const std::string before = text_;
  const size_t before_cursor = cursor_;
  switch (key.kind) {
    case KeyKind::kEnter:
      return true;
    case KeyKind::kChar: {
      char c = ApplyInputMode(static_cast<char>(key.ch), mode_,
                              cursor_ == 0 ? 0 : text_[cursor_ - 1]);
      if (text_.size() >= max_ || c == 0) {
        echo += kBeep;
        return false;
      }
      text_.insert(cursor_++, 1, c);
      break;
    }
    case KeyKind::kRefused:
      echo += kBeep;
      return false;
    case KeyKind::kBackspace:
      if (cursor_ == 0) return false;
      text_.erase(--cursor_, 1);
      break;
    case KeyKind::kDelete:
      if (cursor_ == text_.size()) return false;
      text_.erase(cursor_, 1);
      break;
    case KeyKind::kLeft:
      if (cursor_ > 0) --cursor_;
      break;
    case KeyKind::kRight:
      if (cursor_ < text_.size()) ++cursor_;
      break;
    case KeyKind::kHome:
      cursor_ = 0;
      break;
    case KeyKind::kEnd:
      cursor_ = text_.size();
      break;
  }
  Normalise();
  Redraw(before, before_cursor, echo);
  return false;
}

void LineEditor::Redraw(const std::string& before, size_t before_cursor,
                        std::string& echo) const {
  // Moves right by writing the characters already there: no cursor
  // sequence needed.
  auto move = [&](size_t from, size_t to) {
    if (from > to) {
      echo.append(from - to, kStepBack);
    } else {
      Show(from, to - from, echo);
    }
  };
  if (before == text_) {
    move(before_cursor, cursor_);
    return;
  }
  // Redraw from the first column that changes, blank what the text no
  // longer covers, and go back to the cursor.
  size_t first = 0;
  while (first < before.size() && first < text_.size() &&
         before[first] == text_[first])
    ++first;
  move(before_cursor, first);
  Show(first, std::string::npos, echo);
  size_t at = text_.size();
  if (before.size() > at) {
    echo.append(before.size() - at, ' ');
    at = before.size();
  }
  echo.append(at - cursor_, kStepBack);
}

}  // namespace nuvarion::board
