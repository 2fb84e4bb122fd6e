// The host interface: the services a host offers the module, and free
// functions with the host operations' own names that forward to the services
// bound for the current run. Module code calls only the free functions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/records.h"

namespace nuvarion::host {

// One virtual function per host operation. Texts arrive already formatted;
// the free functions below do the printf work, so that a text that came from
// a caller, an INI file or a file on disk is only ever a value.
// Abstract so that it can be scripted in tests.
class HostServices {
 public:
  virtual ~HostServices() = default;

  // Shows text (colour codes and other in-band codes honoured).
  virtual void Print(std::string_view text) = 0;
  virtual void PutChar(char c) = 0;
  virtual void Log(int level, std::string_view text) = 0;
  // Reads `key` from `path` + ".INI". On success stores at most `max`
  // characters in `value` and returns 1; returns 0 when the file or the key
  // is missing.
  virtual int ReadIni(std::string_view path, std::string_view key,
                      std::string& value, int max) = 0;
  // Reads at most `max_length` characters into `answer` under `mode`.
  // Like AskYesNo, it does not return when the caller is gone: the host
  // throws ModuleExit and the run ends as on a lost carrier.
  virtual void InputField(std::string& answer, int max_length, int mode) = 0;
  virtual int AskYesNo(int default_yes) = 0;
  virtual int MenuFunction(int number, std::string_view parameter) = 0;
  // Both posts take the body from MSGTMP in the work directory. The result
  // is the new message's number, or -1 on failure.
  //
  // A host that must know which post is the sysop report (to call a run
  // finished only once the answers reached the sysop) can tell it by the
  // answer report file, NUVARION.TMP in the work directory, which the module
  // handles in this order in every run:
  //  - NUVARION.TMP is created before the first question and exists through
  //    every question, BOOLQUESTION and a Kalmir hand-off (MenuFunction 60);
  //    no post is made while it exists.
  //  - Once the report is complete in MSGTMP, NUVARION.TMP is deleted, and
  //    the next post is the sysop report: in between the module only prints,
  //    logs and reads its INI files, never asks or waits for the caller.
  //    The report is the first post of the run.
  //  - When the report is not posted after all (MSGTYPE missing or neither
  //    E nor N, no address for netmail), the module pauses (Pause) before
  //    anything else is posted.
  //  - NUVARION.TMP is not created again in the run; when it cannot be
  //    copied, it is kept and the run ends with no post.
  // A questionnaire with no question and no BOOLQUESTION asks nothing while
  // NUVARION.TMP exists. Pinned by src/run/report_post_order_test.cpp.
  virtual long PostMessage(std::string_view from, std::string_view to,
                           std::string_view subject, int area, int flag) = 0;
  virtual long PostNetmail(std::string_view from, std::string_view to,
                           std::string_view subject, int area,
                           const NetAddress& address, int flag1, int flag2,
                           int flag3) = 0;
  virtual int FindMsgArea(int area, MsgAreaRecord& record) = 0;
  virtual void Pause(uint32_t seconds) = 0;
  virtual void Delay(uint32_t milliseconds) = 0;
  virtual void LevelChanged() = 0;
  virtual void QuestionnaireBegin() = 0;
  virtual void QuestionnaireEnd() = 0;
  virtual void HeaderStart() = 0;
  virtual void HeaderLine() = 0;
  // Told when the module calls HostExit, just before control unwinds.
  virtual void Exit() = 0;
};

// The records and texts the host hands over for one run. They belong to the
// host and outlive the run; the module writes only into `user`.
struct HostRecords {
  UserRecord* user = nullptr;
  const ConfigRecord* config = nullptr;
  const DateRecord* date = nullptr;
  int16_t node = 1;
  std::string work_dir;    // ends with a separator
  std::string system_dir;  // ends with a separator
};

// Binds services and records for the lifetime of this object (one run).
// Bindings do not nest.
class HostBinding {
 public:
  HostBinding(HostServices& services, const HostRecords& records);
  ~HostBinding();
  HostBinding(const HostBinding&) = delete;
  HostBinding& operator=(const HostBinding&) = delete;
};

// Thrown by HostExit, and by a host whose caller is gone; caught only at the
// module's entry.
struct ModuleExit {};

// The host operations.
int HostPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
void HostPutChar(char c);
void HostLog(int level, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
int HostReadIni(std::string_view path, std::string_view key, std::string& value,
                int max);
void HostInputField(std::string& answer, int max_length, int mode);
int HostAskYesNo(int default_yes);
int HostMenuFunction(int number, std::string_view parameter);
long HostPostMessage(std::string_view from, std::string_view to,
                     std::string_view subject, int area, int flag);
long HostPostNetmail(std::string_view from, std::string_view to,
                     std::string_view subject, int area,
                     const NetAddress& address, int flag1, int flag2,
                     int flag3);
int HostFindMsgArea(int area, MsgAreaRecord& record);
void HostPause(uint32_t seconds);
void HostDelay(uint32_t milliseconds);
void HostLevelChanged();
void HostQuestionnaireBegin();
void HostQuestionnaireEnd();
void HostHeaderStart();
void HostHeaderLine();
[[noreturn]] void HostExit();

// The host's records for the current run.
UserRecord& CurrentUser();
const ConfigRecord& HostConfig();
const DateRecord& HostDate();
int16_t HostNodeNumber();
const std::string& HostWorkDir();
const std::string& HostSystemDir();

}  // namespace nuvarion::host
