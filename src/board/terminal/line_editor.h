// The caller's input field: a one-line editor bounded by the field's length.
// It starts at the cursor, behind the prompt, and keeps the screen in step
// with its text using nothing but characters, backspace (0x08) and spaces,
// so it works on any terminal, ANSI or not.
#pragma once

#include <string>

#include "board/terminal/keys.h"

namespace nuvarion::board {

class LineEditor {
 public:
  // `max_length` printable characters at most (none when 0 or less); `mode`
  // is one of the input modes of caller_io.h. With a `mask` the screen shows
  // that character in place of every character of the text (a password).
  LineEditor(int max_length, int mode, char mask = 0);

  // Applies one key. Appends to `echo` what the caller's screen needs, in
  // code page 437 with 0x08 to step back and 0x07 to beep for a key that
  // cannot be taken (a full field, a character the mode refuses, one with
  // no code page 437 form). True when the key was Enter: the field is done.
  bool Apply(const Key& key, std::string& echo);

  // Puts `start` in the field (cut to the field's length, the mode
  // applied), shown through `echo`, the cursor behind it. Until another
  // key moves or edits it, the first character typed replaces it whole, so
  // that a caller who types a new answer need not erase the old one first.
  void StartWith(const std::string& start, std::string& echo);

  // The answer so far: printable code page 437 characters, the mode applied.
  const std::string& text() const { return text_; }
  size_t cursor() const { return cursor_; }
  // The text as the caller's screen shows it: the mask in its place when
  // there is one.
  std::string shown() const {
    return mask_ != 0 ? std::string(text_.size(), mask_) : text_;
  }

 private:
  // Brings the screen from `before` (cursor at `before_cursor`) to the
  // current text and cursor.
  void Redraw(const std::string& before, size_t before_cursor,
              std::string& echo) const;
  // Applies the mode to the whole text again: in mode 2 removing a space
  // joins two words, and the second must lose its capital.
  void Normalise();

  // Appends the text from `from` (`count` characters), or the mask for it.
  void Show(size_t from, size_t count, std::string& echo) const;

  size_t max_;
  int mode_;
  char mask_;
  std::string text_;
  size_t cursor_ = 0;
  bool replace_on_type_ = false;  // the text is the one StartWith put there
};

}  // namespace nuvarion::board
