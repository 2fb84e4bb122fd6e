// A host for tests: records every host call with its arguments, in order,
// and plays scripted answers. INI files live in memory, keyed by base path.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/host.h"

namespace nuvarion::testing {

struct Call {
  std::string op;                 // "Print", "PutChar", "Log", "ReadIni", ...
  std::vector<std::string> args;  // texts as given, numbers in decimal
  bool operator==(const Call&) const = default;
};

// A call as one line for comparing traces: the op, then each argument
// after a space ("InputField 35 2").
std::string CallLine(const Call& call);

class ScriptedHost : public host::HostServices {
 public:
  ScriptedHost();

  // The records handed to the module; change them before Bind().
  host::UserRecord user;
  host::ConfigRecord config;
  host::DateRecord date;
  host::HostRecords records;

  // INI files: ini[base path][key] = value.
  std::map<std::string, std::map<std::string, std::string>> ini;

  // Scripted answers, taken front first. An input field or yes/no question
  // with nothing left scripted is a hang-up: the run ends as on a lost
  // carrier.
  std::deque<std::string> inputs;
  std::deque<int> yes_no;
  std::deque<long> post_results;  // default when empty: next number from 1
  std::map<int, int> areas;       // FindMsgArea results; missing: 0
  // Called for a menu function, inside the call (lets a test act as the
  // companion module or look at files at that moment).
  std::function<void(int, const std::string&)> on_menu;
  std::function<void(const std::string& op)> on_post;
  // Called for every call as it is recorded, before its answer is played
  // (lets a test note the state of files at each step of a run).
  std::function<void(const Call&)> on_call;

  std::vector<Call> calls;

  // Binds this host for one run.
  host::HostBinding Bind();

  // Everything shown through Print and PutChar, in order.
  std::string Screen() const;
  // The texts of the Log calls, in order.
  std::vector<std::string> Logs() const;
  // Only the calls whose op is in `ops`.
  std::vector<Call> Only(std::initializer_list<std::string> ops) const;
  // The same calls, each as CallLine().
  std::vector<std::string> Trace(std::initializer_list<std::string> ops) const;
  int Count(const std::string& op) const;

  // host::HostServices
  void Print(std::string_view text) override;
  void PutChar(char c) override;
  void Log(int level, std::string_view text) override;
  int ReadIni(std::string_view path, std::string_view key, std::string& value,
              int max) override;
  void InputField(std::string& answer, int max_length, int mode) override;
  int AskYesNo(int default_yes) override;
  int MenuFunction(int number, std::string_view parameter) override;
  long PostMessage(std::string_view from, std::string_view to,
                   std::string_view subject, int area, int flag) override;
  long PostNetmail(std::string_view from, std::string_view to,
                   std::string_view subject, int area,
                   const host::NetAddress& address, int flag1, int flag2,
                   int flag3) override;
  int FindMsgArea(int area, host::MsgAreaRecord& record) override;
  void Pause(uint32_t seconds) override;
  void Delay(uint32_t milliseconds) override;
  void LevelChanged() override;
  void QuestionnaireBegin() override;
  void QuestionnaireEnd() override;
  void HeaderStart() override;
  void HeaderLine() override;
  void Exit() override;

 private:
  void Record(std::string op, std::vector<std::string> args = {});
  [[noreturn]] void HangUp();
  long next_message_ = 1;
};

// A directory under the system's temporary directory, removed with its
// contents on destruction. path() ends with a slash.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // Writes a file (raw bytes) below the directory, making parent folders.
  void Write(const std::string& relative, const std::string& bytes) const;
  std::string Read(const std::string& relative) const;
  bool Exists(const std::string& relative) const;

 private:
  std::string path_;
};

// Renders bytes with control and high bytes as \xNN, for readable failures.
std::string Visible(const std::string& bytes);

}  // namespace nuvarion::testing
