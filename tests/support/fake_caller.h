// A caller's line for tests of the board: plays typed answers (the caller
// hangs up when they run out), takes the default of every yes/no question,
// and records what the board shows and when it lets go of the terminal.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "board/terminal/caller_io.h"

namespace nuvarion::testing {

class FakeCallerLine : public board::CallerIo {
 public:
  explicit FakeCallerLine(bool interactive = false,
                          std::deque<std::string> typed = {})
      : answers(std::move(typed)), interactive_(interactive) {}

  void Write(std::string_view bytes) override {
    shown.append(bytes);
    events.push_back("write " + std::string(bytes));
  }
  void WriteScreen(std::string_view cp437) override {
    screens.emplace_back(cp437);
  }
  std::string ReadField(int max_length, int) override {
    if (field_length >= 0) {
      EXPECT_EQ(max_length, field_length);
    }
    if (answers.empty()) throw board::CallerGone{"caller hung up"};
    std::string a = answers.front();
    answers.pop_front();
    return a;
  }
  // A password is taken from `answers` as well; `secrets` counts them.
  std::string ReadSecret(int) override {
    ++secrets;
    if (answers.empty()) throw board::CallerGone{"caller hung up"};
    std::string a = answers.front();
    answers.pop_front();
    return a;
  }
  bool AskYesNo(bool default_yes) override { return default_yes; }
  bool IsInteractive() const override { return interactive_; }
  void Suspend() override {
    ++suspended;
    events.push_back("suspend");
    if (on_suspend) on_suspend();
  }
  void Resume() override {
    ++resumed;
    events.push_back("resume");
    if (on_resume) on_resume();
  }

  std::deque<std::string> answers;  // what the caller types, front first
  int field_length = -1;  // when set, the length every field must have
  std::string shown;      // every Write, in order
  std::vector<std::string> screens;
  std::vector<std::string> events;  // "write BYTES", "suspend", "resume"
  int suspended = 0, resumed = 0;
  int secrets = 0;
  std::function<void()> on_suspend, on_resume;

 private:
  bool interactive_;
};

}  // namespace nuvarion::testing
