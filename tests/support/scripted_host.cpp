#include "tests/support/scripted_host.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace nuvarion::testing {

namespace fs = std::filesystem;

ScriptedHost::ScriptedHost() {
  records.user = &user;
  records.config = &config;
  records.date = &date;
  records.node = 1;
  records.work_dir = "/tmp/nuvarion-test-work/";
  records.system_dir = "/tmp/nuvarion-test-sys/";
  user.SetName("Test Caller");
  config.SetSysopName("The Sysop");
  config.SetNodes(1);
  date = {15, 6, 126};
}

host::HostBinding ScriptedHost::Bind() {
  return host::HostBinding(*this, records);
}

void ScriptedHost::Record(std::string op, std::vector<std::string> args) {
  calls.push_back(Call{std::move(op), std::move(args)});
  if (on_call) on_call(calls.back());
}

void ScriptedHost::HangUp() {
  Record("HangUp");
  throw host::ModuleExit{};
}

std::string ScriptedHost::Screen() const {
  std::string out;
  for (const Call& c : calls) {
    if (c.op == "Print" || c.op == "PutChar") out += c.args[0];
  }
  return out;
}

std::vector<std::string> ScriptedHost::Logs() const {
  std::vector<std::string> out;
  for (const Call& c : calls) {
    if (c.op == "Log") out.push_back(c.args[1]);
  }
  return out;
}

std::vector<Call> ScriptedHost::Only(
    std::initializer_list<std::string> ops) const {
  std::vector<Call> out;
  for (const Call& c : calls) {
    for (const std::string& op : ops) {
      if (c.op == op) {
        out.push_back(c);
        break;
      }
    }
  }
  return out;
}

std::string CallLine(const Call& call) {
  std::string line = call.op;
  for (const std::string& a : call.args) line += " " + a;
  return line;
}

std::vector<std::string> ScriptedHost::Trace(
    std::initializer_list<std::string> ops) const {
  std::vector<std::string> out;
  for (const Call& c : Only(ops)) out.push_back(CallLine(c));
  return out;
}

int ScriptedHost::Count(const std::string& op) const {
  int n = 0;
  for (const Call& c : calls) n += c.op == op;
  return n;
}

void ScriptedHost::Print(std::string_view text) {
  Record("Print", {std::string(text)});
}

void ScriptedHost::PutChar(char c) { Record("PutChar", {std::string(1, c)}); }

void ScriptedHost::Log(int level, std::string_view text) {
  Record("Log", {std::to_string(level), std::string(text)});
}

int ScriptedHost::ReadIni(std::string_view path, std::string_view key,
                          std::string& value, int max) {
  Record("ReadIni", {std::string(path), std::string(key), std::to_string(max)});
  auto file = ini.find(std::string(path));
  if (file == ini.end()) return 0;
  auto entry = file->second.find(std::string(key));
  if (entry == file->second.end()) return 0;
  value = entry->second.substr(0, static_cast<size_t>(max < 0 ? 0 : max));
  return 1;
}

void ScriptedHost::InputField(std::string& answer, int max_length, int mode) {
  Record("InputField", {std::to_string(max_length), std::to_string(mode)});
  if (inputs.empty()) HangUp();
  answer = inputs.front().substr(
      0, static_cast<size_t>(max_length < 0 ? 0 : max_length));
  inputs.pop_front();
}

int ScriptedHost::AskYesNo(int default_yes) {
  Record("AskYesNo", {std::to_string(default_yes)});
  if (yes_no.empty()) HangUp();
  int r = yes_no.front();
  yes_no.pop_front();
  return r;
}

int ScriptedHost::MenuFunction(int number, std::string_view parameter) {
  Record("MenuFunction", {std::to_string(number), std::string(parameter)});
  if (on_menu) on_menu(number, std::string(parameter));
  return 0;
}

long ScriptedHost::PostMessage(std::string_view from, std::string_view to,
                               std::string_view subject, int area, int flag) {
  Record("PostMessage",
         {std::string(from), std::string(to), std::string(subject),
          std::to_string(area), std::to_string(flag)});
  if (on_post) on_post("PostMessage");
  if (!post_results.empty()) {
    long r = post_results.front();
    post_results.pop_front();
    return r;
  }
  return next_message_++;
}

long ScriptedHost::PostNetmail(std::string_view from, std::string_view to,
                               std::string_view subject, int area,
                               const host::NetAddress& a, int flag1, int flag2,
                               int flag3) {
  char addr[64];
  std::snprintf(addr, sizeof addr, "%u:%u/%u.%u", a.zone, a.net, a.node,
                a.point);
  Record("PostNetmail",
         {std::string(from), std::string(to), std::string(subject),
          std::to_string(area), addr, std::to_string(flag1),
          std::to_string(flag2), std::to_string(flag3)});
  if (on_post) on_post("PostNetmail");
  if (!post_results.empty()) {
    long r = post_results.front();
    post_results.pop_front();
    return r;
  }
  return next_message_++;
}

int ScriptedHost::FindMsgArea(int area, host::MsgAreaRecord&) {
  Record("FindMsgArea", {std::to_string(area)});
  auto it = areas.find(area);
  return it == areas.end() ? 0 : it->second;
}

void ScriptedHost::Pause(uint32_t s) { Record("Pause", {std::to_string(s)}); }
void ScriptedHost::Delay(uint32_t ms) { Record("Delay", {std::to_string(ms)}); }
void ScriptedHost::LevelChanged() { Record("LevelChanged"); }
void ScriptedHost::QuestionnaireBegin() { Record("QuestionnaireBegin"); }
void ScriptedHost::QuestionnaireEnd() { Record("QuestionnaireEnd"); }
void ScriptedHost::HeaderStart() { Record("HeaderStart"); }
void ScriptedHost::HeaderLine() { Record("HeaderLine"); }
void ScriptedHost::Exit() { Record("Exit"); }

TempDir::TempDir() {
  std::string templ = (fs::temp_directory_path() / "nuvarion-XXXXXX").string();
  if (::mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp");
  path_ = templ + "/";
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

void TempDir::Write(const std::string& relative,
                    const std::string& bytes) const {
  fs::path p = fs::path(path_) / relative;
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempDir::Read(const std::string& relative) const {
  std::ifstream in(fs::path(path_) / relative, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool TempDir::Exists(const std::string& relative) const {
  return fs::exists(fs::path(path_) / relative);
}

std::string Visible(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c < 0x20 || c >= 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace nuvarion::testing
