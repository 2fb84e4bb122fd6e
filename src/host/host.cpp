#include "host/host.h"

#include <cstdarg>
#include <cstdio>
#include <stdexcept>

namespace nuvarion::host {
namespace {

HostServices* g_services = nullptr;
const HostRecords* g_records = nullptr;

HostServices& Services() {
  if (g_services == nullptr) throw std::logic_error("no host bound");
  return *g_services;
}

const HostRecords& Records() {
  if (g_records == nullptr) throw std::logic_error("no host bound");
  return *g_records;
}

std::string FormatV(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n <= 0) return std::string();
  std::string out(static_cast<size_t>(n), '\0');
  std::vsnprintf(out.data(), out.size() + 1, format, args);
  return out;
}

}  // namespace

HostBinding::HostBinding(HostServices& services, const HostRecords& records) {
  if (g_services != nullptr) throw std::logic_error("host already bound");
  g_services = &services;
  g_records = &records;
}

HostBinding::~HostBinding() {
  g_services = nullptr;
  g_records = nullptr;
}

int HostPrint(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatV(format, args);
  va_end(args);
  Services().Print(text);
  return static_cast<int>(text.size());
}

void HostPutChar(char c) { Services().PutChar(c); }

void HostLog(int level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatV(format, args);
  va_end(args);
  Services().Log(level, text);
}

int HostReadIni(std::string_view path, std::string_view key, std::string& value,
                int max) {
  return Services().ReadIni(path, key, value, max);
}

void HostInputField(std::string& answer, int max_length, int mode) {
  Services().InputField(answer, max_length, mode);
}

int HostAskYesNo(int default_yes) { return Services().AskYesNo(default_yes); }

int HostMenuFunction(int number, std::string_view parameter) {
  return Services().MenuFunction(number, parameter);
}

long HostPostMessage(std::string_view from, std::string_view to,
                     std::string_view subject, int area, int flag) {
  return Services().PostMessage(from, to, subject, area, flag);
}

long HostPostNetmail(std::string_view from, std::string_view to,
                     std::string_view subject, int area,
                     const NetAddress& address, int flag1, int flag2,
                     int flag3) {
  return Services().PostNetmail(from, to, subject, area, address, flag1, flag2,
                                flag3);
}

int HostFindMsgArea(int area, MsgAreaRecord& record) {
  return Services().FindMsgArea(area, record);
}

void HostPause(uint32_t seconds) { Services().Pause(seconds); }
void HostDelay(uint32_t milliseconds) { Services().Delay(milliseconds); }
void HostLevelChanged() { Services().LevelChanged(); }
void HostQuestionnaireBegin() { Services().QuestionnaireBegin(); }
void HostQuestionnaireEnd() { Services().QuestionnaireEnd(); }
void HostHeaderStart() { Services().HeaderStart(); }
void HostHeaderLine() { Services().HeaderLine(); }

void HostExit() {
  Services().Exit();
  throw ModuleExit{};
}

UserRecord& CurrentUser() { return *Records().user; }
const ConfigRecord& HostConfig() { return *Records().config; }
const DateRecord& HostDate() { return *Records().date; }
int16_t HostNodeNumber() { return Records().node; }
const std::string& HostWorkDir() { return Records().work_dir; }
const std::string& HostSystemDir() { return Records().system_dir; }

}  // namespace nuvarion::host
