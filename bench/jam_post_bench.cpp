// A post into a JAM base of 100,000 messages against a post into an empty
// one. An append touches only the tail of each file, so the two should cost
// the same. Run: build/jam_post_bench
//
// The bases are not cut back between iterations (on ext4 a file truncated to
// zero and written again is flushed at once, which would slow the empty
// base for reasons of its own): the empty base starts with no message and
// holds only the few thousand the run adds, the large one 100,000 and those.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "board/config/board_config.h"
#include "board/messages/jam/jam_base.h"
#include "board/messages/message_areas.h"

namespace {

namespace fs = std::filesystem;
using nuvarion::board::BoardConfig;
using nuvarion::board::MessageAreas;
namespace jam = nuvarion::board::jam;

constexpr int kLargeBase = 100000;

void WriteFile(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string Body() {
  std::string body;
  for (int i = 0; i < 12; ++i) {
    body +=
        "Question " + std::to_string(i) + ": an answer of ordinary length\r\n";
  }
  return body;
}

jam::Message Sample() {
  jam::Message m;
  m.header.attribute = jam::attribute::kLocal | jam::attribute::kTypeLocal;
  m.subfields = {{jam::subfield::kSenderName,
                  "Nuvarion 2.20\xE1"
                  "1"},
                 {jam::subfield::kReceiverName, "Sysop"},
                 {jam::subfield::kSubject, "New User"},
                 {jam::subfield::kMsgId, "2:280/1 00000001"}};
  m.text = Body();
  return m;
}

// A board whose odd areas hold kLargeBase messages and whose even areas
// have none yet.
struct Board {
  std::string dir;
  BoardConfig config;
  std::unique_ptr<MessageAreas> areas;

  Board() {
    char templ[] = "/tmp/nuvarion-bench-XXXXXX";
    dir = std::string(::mkdtemp(templ)) + "/";
    WriteFile(dir + "board.ini",
              "[Area 1]\nName = Large\nBase = msgbase/large\n"
              "[Area 2]\nName = Empty\nBase = msgbase/empty\n"
              "[Area 3]\nName = Large2\nBase = msgbase/large2\n"
              "[Area 4]\nName = Empty2\nBase = msgbase/empty2\n");
    WriteFile(dir + "AKA.PRO", std::string("\x02\0\x18\x01\x01\0\0\0", 8));
    WriteFile(dir + "node1/MSGTMP", Body());
    std::string error;
    if (!nuvarion::board::LoadBoardConfig(dir, config, error)) std::abort();
    areas = std::make_unique<MessageAreas>(config, [](const std::string& l) {
      std::fprintf(stderr, "%s\n", l.c_str());
    });
    const jam::Message m = Sample();
    uint32_t n = 0;
    for (int i = 0; i < kLargeBase; ++i) {
      if (!jam::AppendMessage(dir + "msgbase/large", m, n, error,
                              {false, jam::kAppendLockWait, nullptr}))
        std::abort();
    }
    // A second pair for the second benchmark, so neither sees the other's
    // messages.
    for (const char* ext : {".jhr", ".jdt", ".jdx", ".jlr"}) {
      fs::copy_file(dir + "msgbase/large" + ext, dir + "msgbase/large2" + ext);
    }
    // The large bases were built unflushed: put them on disk now, or the
    // first timed flush would pay for the whole build.
    ::sync();
  }
  ~Board() { fs::remove_all(dir); }
};

Board& TheBoard() {
  static Board board;
  return board;
}

const char* Label(int area) {
  return area % 2 ? "base of 100,000 messages" : "empty base";
}

// The whole post as a node makes it: MSGTMP, AKA.PRO, the MSGID serial and
// the locked, flushed append.
void BM_PostMessage(benchmark::State& state) {
  Board& board = TheBoard();
  const int area = static_cast<int>(state.range(0));
  const std::string work = board.dir + "node1/";
  for (auto _ : state) {
    if (board.areas->PostMessage("Nuvarion 2.20\xE1"
                                 "1",
                                 "Sysop", "New User", area, 1, work) < 0)
      state.SkipWithError("post failed");
  }
  state.SetLabel(Label(area));
}

// The append alone, without flushing to disk: what grows with the base if
// anything does.
void BM_AppendUnflushed(benchmark::State& state) {
  Board& board = TheBoard();
  const int area = static_cast<int>(state.range(0));
  const std::string base = board.config.FindArea(area)->base;
  const jam::Message m = Sample();
  uint32_t n = 0;
  std::string error;
  for (auto _ : state) {
    if (!jam::AppendMessage(base, m, n, error,
                            {false, jam::kAppendLockWait, nullptr}))
      state.SkipWithError("append failed");
  }
  state.SetLabel(Label(area));
}

BENCHMARK(BM_PostMessage)->Arg(2)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AppendUnflushed)->Arg(4)->Arg(3)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
