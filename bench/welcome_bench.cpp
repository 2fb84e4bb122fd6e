// The welcome composer and the limits lookup, run for real (PostWelcomeMessage
// against a host that answers the two INI keys and stores nothing).
//
//   welcome_bench                           Google Benchmark figures
//   welcome_bench --compose TEMPLATE SYSDIR LEVEL
//                                           one composition into ./MSGTMP,
//                                           LIMITS.PRO read from SYSDIR; for
//                                           bench/compare.sh to time beside
//                                           cat and to take its peak memory
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "host/host.h"
#include "messaging/welcome.h"
#include "module_base/module.h"

namespace nuvarion {
namespace {

class ComposerHost : public host::HostServices {
 public:
  explicit ComposerHost(std::string template_path)
      : template_path_(std::move(template_path)) {}
  void Print(std::string_view) override {}
  void PutChar(char) override {}
  void Log(int, std::string_view text) override {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
  }
  int ReadIni(std::string_view, std::string_view key, std::string& value,
              int) override {
    if (key == "WelcomeMsgFile")
      value = template_path_;
    else if (key == "WelcomeMsgArea")
      value.assign(1, '2');
    else
      return 0;
    return 1;
  }
  void InputField(std::string&, int, int) override {}
  int AskYesNo(int d) override { return d; }
  int MenuFunction(int, std::string_view) override { return 0; }
  long PostMessage(std::string_view, std::string_view, std::string_view, int,
                   int) override {
    return 1;
  }
  long PostNetmail(std::string_view, std::string_view, std::string_view, int,
                   const host::NetAddress&, int, int, int) override {
    return 1;
  }
  int FindMsgArea(int, host::MsgAreaRecord&) override { return 1; }
  void Pause(uint32_t) override {}
  void Delay(uint32_t) override {}
  void LevelChanged() override {}
  void QuestionnaireBegin() override {}
  void QuestionnaireEnd() override {}
  void HeaderStart() override {}
  void HeaderLine() override {}
  void Exit() override {}

 private:
  std::string template_path_;
};

// One welcome message from `template_path` into ./MSGTMP.
void Compose(const std::string& template_path, const std::string& system_dir,
             int level) {
  ComposerHost services(template_path);
  host::UserRecord user;
  user.SetName("Ann Caller");
  user.SetLevel(static_cast<int16_t>(level));
  host::ConfigRecord config;
  config.SetSysopName("Alex Sysop");
  host::DateRecord today;
  host::HostRecords records;
  records.user = &user;
  records.config = &config;
  records.date = &today;
  records.work_dir = "./";
  records.system_dir = system_dir;
  host::HostBinding binding(services, records);
  Module m;
  PostWelcomeMessage(m);
}

// A scratch folder holding a template and a LIMITS.PRO, made once.
struct Scratch {
  std::string dir;
  Scratch() {
    char name[] = "/tmp/welcome_bench.XXXXXX";
    if (::mkdtemp(name) == nullptr) std::abort();
    dir = std::string(name) + "/";
    if (::chdir(dir.c_str()) != 0) std::abort();
  }
  ~Scratch() {
    const std::string cmd = "rm -rf '" + dir + "'";
    if (std::system(cmd.c_str()) != 0)
      std::fprintf(stderr, "cannot remove %s\n", dir.c_str());
  }
  // LIMITS.PRO of `records` records; only the last is for level 20.
  void Limits(int records) const {
    std::ofstream f(dir + "LIMITS.PRO", std::ios::binary);
    for (int i = 0; i < records; ++i) {
      char rec[28] = {};
      const int level = i + 1 == records ? 20 : 1000 + i;
      rec[0] = static_cast<char>(level & 0xFF);
      rec[1] = static_cast<char>(level >> 8);
      rec[2] = 60;
      rec[4] = 100;
      f.write(rec, sizeof rec);
    }
  }
  // A template of `bytes` bytes in 70-byte lines, a code every `every`
  // bytes when `every` is not 0.
  void Template(size_t bytes, size_t every) const {
    static const char kCodes[] = "NSLXETK~";
    std::string t;
    t.reserve(bytes);
    size_t code = 0;
    while (t.size() < bytes) {
      if (t.size() % 72 == 70) {
        t += "\r\n";
      } else if (every != 0 && t.size() % every == every - 2) {
        t += '~';
        t += kCodes[code++ % 8];
      } else {
        t += static_cast<char>('a' + t.size() % 26);
      }
    }
    std::ofstream(dir + "WELCOME.TXT", std::ios::binary) << t;
  }
};

void BM_Compose(benchmark::State& state) {
  Scratch s;
  s.Limits(16);
  s.Template(static_cast<size_t>(state.range(0)),
             static_cast<size_t>(state.range(1)));
  for (auto _ : state) Compose(s.dir + "WELCOME.TXT", s.dir, 20);
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Compose)
    ->ArgNames({"bytes", "code_every"})
    ->Args({4096, 0})
    ->Args({4096, 100})
    ->Args({1 << 20, 0})
    ->Args({1 << 20, 100})
    ->Unit(benchmark::kMicrosecond);

// One ~T or ~K: a whole scan of LIMITS.PRO, the match in its last record.
void BM_LimitsLookup(benchmark::State& state) {
  Scratch s;
  s.Limits(static_cast<int>(state.range(0)));
  { std::ofstream(s.dir + "WELCOME.TXT", std::ios::binary) << "~T"; }
  for (auto _ : state) Compose(s.dir + "WELCOME.TXT", s.dir, 20);
  state.SetBytesProcessed(state.iterations() * state.range(0) * 28);
}
BENCHMARK(BM_LimitsLookup)
    ->ArgName("records")
    ->Arg(16)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace nuvarion

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--compose") {
    nuvarion::Compose(argv[2], argv[3], std::atoi(argv[4]));
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
