// The welcome a registered caller is shown at logon (session/logon_welcome.h),
// found on a welcome area of a million messages beside an empty one: the
// index is read from the end, 8 bytes a message, and only the caller's own
// message is read under the base's lock.
//
//   logon_welcome_bench [--messages N] [benchmark flags]
//
// The million-message base is built once with the board's own writer (no
// flushing) in $TMPDIR/nuvarion-logon-welcome-N and kept for later runs.
// Side by side: an empty area; N messages none of them the caller's (the
// whole index read); the caller's the newest; the caller's the oldest.
// --scan adds the old way (every header read backwards under the lock) on
// the same base, for the ratio.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "board/config/board_config.h"
#include "board/messages/jam/jam_base.h"
#include "board/users/user_base.h"
#include "host/records.h"
#include "session/logon_welcome.h"

namespace {

namespace jam = nuvarion::board::jam;
using nuvarion::board::BoardConfig;

long g_messages = 1000000;

std::string TempRoot() {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp");
}

bool Append(const std::string& base, const std::string& to, long n) {
  jam::Message m;
  m.subfields.push_back({jam::subfield::kSenderName, "Alex Sysop"});
  m.subfields.push_back({jam::subfield::kReceiverName, to});
  m.subfields.push_back({jam::subfield::kSubject, "Welcome"});
  m.text =
      "Hello " + to + ", welcome to the board (" + std::to_string(n) + ").\r";
  uint32_t number = 0;
  std::string error;
  jam::AppendOptions options;
  options.sync = false;
  if (!jam::AppendMessage(base, m, number, error, options)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
  }
  return true;
}

// A board folder with NUVARION.INI naming area 2, its base `name` with
// `messages` welcomes to other callers, and `ann_at` (0: first, 1: last,
// -1: nowhere) one to Ann Caller.
BoardConfig MakeBoard(const std::string& name, long messages, int ann_at) {
  const std::string dir = TempRoot() + "/nuvarion-logon-welcome-" + name + "/";
  BoardConfig config;
  config.dir = dir;
  config.lock_wait_seconds = 30;
  nuvarion::board::AreaConfig area;
  area.number = 2;
  area.base = dir + "welcome";
  config.areas.push_back(area);
  const std::string done = dir + "built";
  struct stat st;
  if (::stat(done.c_str(), &st) == 0) return config;
  std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str());
  std::ofstream(dir + "NUVARION.INI") << "WelcomeMsgArea=2\r\n";
  if (messages == 0) {
    // An empty base: the fixed header alone.
    const auto header = jam::EncodeFixedHeader(jam::FixedHeader{});
    std::ofstream(area.base + ".jhr", std::ios::binary)
        .write(reinterpret_cast<const char*>(header.data()),
               static_cast<std::streamsize>(header.size()));
    for (const char* ext : {".jdt", ".jdx", ".jlr"})
      std::ofstream(area.base + ext, std::ios::binary);
  } else {
    if (ann_at == 0 && !Append(area.base, "Ann Caller", 0)) std::exit(1);
    for (long n = 1; n < messages; ++n) {
      if (!Append(area.base, "Caller " + std::to_string(n), n)) std::exit(1);
    }
    if (ann_at == 1 && !Append(area.base, "Ann Caller", messages)) std::exit(1);
  }
  std::ofstream(done) << "built\n";
  return config;
}

nuvarion::host::UserRecord Ann() {
  nuvarion::host::UserRecord user;
  user.SetName("Ann Caller");
  return user;
}

void Logon(benchmark::State& state, const BoardConfig& config,
           bool expect_found) {
  const nuvarion::host::UserRecord user = Ann();
  for (auto _ : state) {
    const std::string shown =
        nuvarion::session::LastWelcome(config, config.dir, user);
    if (shown.empty() == expect_found) state.SkipWithError("wrong welcome");
    benchmark::DoNotOptimize(shown);
  }
}

// The old way, for the ratio: every header from the end under the lock.
void Scan(benchmark::State& state, const BoardConfig& config) {
  for (auto _ : state) {
    jam::BaseReader reader;
    std::string error;
    if (!reader.Open(config.areas[0].base, error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    bool found = false;
    for (size_t i = reader.size(); i-- > 0 && !found;) {
      jam::Message m;
      if (reader.Read(i, m, error) != jam::BaseReader::Slot::kMessage) continue;
      const std::string* to = m.Find(jam::subfield::kReceiverName);
      found = to != nullptr && nuvarion::board::SameName(*to, "Ann Caller");
    }
    benchmark::DoNotOptimize(found);
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool scan = false;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--messages") == 0 && i + 1 < argc) {
      g_messages = std::atol(argv[++i]);
    } else if (std::strcmp(argv[i], "--scan") == 0) {
      scan = true;
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  const std::string n = std::to_string(g_messages);
  static const BoardConfig empty = MakeBoard("empty", 0, -1);
  static const BoardConfig none = MakeBoard(n + "-none", g_messages, -1);
  static const BoardConfig newest = MakeBoard(n + "-newest", g_messages, 1);
  static const BoardConfig oldest = MakeBoard(n + "-oldest", g_messages, 0);
  benchmark::RegisterBenchmark(
      "Logon/empty area", [](benchmark::State& s) { Logon(s, empty, false); });
  benchmark::RegisterBenchmark(
      ("Logon/" + n + " messages, none hers").c_str(),
      [](benchmark::State& s) { Logon(s, none, false); });
  benchmark::RegisterBenchmark(
      ("Logon/" + n + " messages, hers the newest").c_str(),
      [](benchmark::State& s) { Logon(s, newest, true); });
  benchmark::RegisterBenchmark(
      ("Logon/" + n + " messages, hers the oldest").c_str(),
      [](benchmark::State& s) { Logon(s, oldest, true); });
  if (scan) {
    benchmark::RegisterBenchmark(("Scan/" + n + " messages, none hers").c_str(),
                                 [](benchmark::State& s) { Scan(s, none); })
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
