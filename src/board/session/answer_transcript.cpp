#include "board/session/answer_transcript.h"

namespace nuvarion::board {

// Colour codes, waits and clear-screen bytes are for the caller's screen.
std::string QuestionShown(const std::string& line) {
  std::string out;
  for (char c : line) {
    if (static_cast<unsigned char>(c) >= 0x20) out += c;
  }
  while (!out.empty() && (out.back() == ' ' || out.back() == ':'))
    out.pop_back();
  return out;
}

void TranscriptIo::Write(std::string_view bytes) {
  const size_t nl = bytes.rfind('\n');
  if (nl == std::string_view::npos) {
    line_.append(bytes);
  } else {
    line_.assign(bytes.substr(nl + 1));
  }
  // A question is one line; a screen of text without a line end is not.
  if (line_.size() > 512) line_.erase(0, line_.size() - 512);
  io_.Write(bytes);
}

std::string TranscriptIo::ReadField(int max_length, int mode) {
  std::string answer = io_.ReadField(max_length, mode);
  answers_.emplace_back(QuestionShown(line_), answer);
  line_.clear();
  return answer;
}

std::string TranscriptIo::ReadFieldStartingWith(int max_length, int mode,
                                                const std::string& start) {
  std::string answer = io_.ReadFieldStartingWith(max_length, mode, start);
  answers_.emplace_back(QuestionShown(line_), answer);
  line_.clear();
  return answer;
}

bool TranscriptIo::AskYesNo(bool default_yes) {
  const bool yes = io_.AskYesNo(default_yes);
  answers_.emplace_back(QuestionShown(line_), yes ? "Yes" : "No");
  line_.clear();
  return yes;
}

std::string TranscriptIo::Text() const {
  std::string out;
  for (const auto& [question, answer] : answers_) {
    out += question + " : " + answer + "\r\n";
  }
  return out;
}

}  // namespace nuvarion::board
