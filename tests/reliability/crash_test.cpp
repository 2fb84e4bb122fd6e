// A board process killed with SIGKILL at random moments while it posts
// messages and saves callers' records, a few hundred times over: every base
// left behind reads whole, with the board's reader and with the npm package
// fidonet-jam, and the user base (SQLite) never holds a torn record.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "board/messages/message_areas.h"
#include "board/users/user_base.h"
#include "platform/text_file.h"
#include "tests/reliability/reliability_support.h"
#include "tests/support/peers.h"
#include "tests/support/sqlite_open.h"

namespace nuvarion::testing {
namespace {

constexpr int kKills = 500;
constexpr auto kTimeLimit = std::chrono::seconds(90);
constexpr int kKillsPerBase =
    20;  // a fresh base now and then keeps copies small

// Every message carries its number three times (subject, first line, length
// of the filler), so a message put together from two appends shows.
std::string Body(uint32_t n) {
  return "Message " + std::to_string(n) + "\n" +
         std::string(200 + n % 1000, 'x') + "\n";
}

// Every record carries its generation twice, far apart.
host::UserRecord Record(uint32_t generation) {
  host::UserRecord r;
  r.SetName("Caller " + std::to_string(generation % 7));
  const std::string mark = "generation " + std::to_string(generation);
  r.SetText(host::UserRecord::kCityOffset, host::UserRecord::kCityWidth, mark);
  r.SetText(host::UserRecord::kCommentOffset, host::UserRecord::kCommentWidth,
            mark);
  r.SetLong(host::UserRecord::kCallsOffset, generation);
  return r;
}

// The child: posts and saves until it is killed.
// Every other child only posts, so that kills land inside appends as often
// as inside saves.
// `phase` is shared with the parent: what the child was doing when killed.
enum Phase : int { kBetween = 0, kPosting = 1, kSaving = 2 };
[[noreturn]] void PostAndSaveForever(const board::BoardConfig& config,
                                     const std::string& work_dir, uint32_t seed,
                                     bool save, volatile int* phase) {
  board::MessageAreas areas(config, [](const std::string&) {});
  board::UserBase users(config.dir);
  for (uint32_t n = seed;; ++n) {
    platform::TextFile draft;
    if (draft.Open(work_dir + "MSGTMP", platform::TextFile::Mode::kWrite)) {
      draft.Write(Body(n));
      draft.Close();
    }
    *phase = kPosting;
    areas.PostMessage("Nuvarion", "Sysop", "Subject " + std::to_string(n), 1, 0,
                      work_dir);
    *phase = kBetween;
    std::string error;
    if (save) {
      *phase = kSaving;
      users.Save(Record(n), error);
      *phase = kBetween;
    }
  }
}

// A base read whole: every message consistent in itself. The count, or -1.
int CheckBase(const std::string& base, std::string& problem, bool& torn_tail) {
  board::jam::BaseReader reader;
  if (!reader.Open(base, problem)) return -1;
  int messages = 0;
  uint64_t jdt_end = 0;
  for (size_t i = 0; i < reader.size(); ++i) {
    board::jam::Message m;
    if (reader.Read(i, m, problem) != board::jam::BaseReader::Slot::kMessage)
      return -1;
    const std::string* subject = m.Find(board::jam::subfield::kSubject);
    if (subject == nullptr || subject->rfind("Subject ", 0) != 0) return -1;
    const uint32_t n = static_cast<uint32_t>(std::stoul(subject->substr(8)));
    std::string expected = Body(n);
    for (char& c : expected) c = c == '\n' ? '\r' : c;
    if (m.text != expected) {
      problem = "message " + std::to_string(n) + " has a text of another";
      return -1;
    }
    ++messages;
    jdt_end = std::max<uint64_t>(jdt_end,
                                 m.header.text_offset + m.header.text_length);
  }
  // Signs of an append cut short: a tail no index entry reaches, or an
  // index ahead of the count in the fixed header.
  struct stat st;
  torn_tail =
      reader.fixed_header().active_msgs != static_cast<uint32_t>(messages);
  if (::stat((base + ".jdt").c_str(), &st) == 0 &&
      static_cast<uint64_t>(st.st_size) > jdt_end)
    torn_tail = true;
  return messages;
}

// The user base as the next node finds it: SQLite's own check passes, and
// every record is one save whole, with at most one row per name.
bool CheckUsers(const std::string& dir, std::string& problem) {
  struct stat st;
  if (::stat((dir + "users.db").c_str(), &st) != 0)
    return true;  // killed before the first save
  sqlite3* db = nullptr;
  std::string verdict = "(no answer)";
  if (OpenTestSqlite(dir + "users.db", &db, SQLITE_OPEN_READWRITE) ==
      SQLITE_OK) {
    sqlite3_stmt* check = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(check) == SQLITE_ROW)
      verdict = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
    sqlite3_finalize(check);
  }
  sqlite3_close(db);
  if (verdict != "ok") {
    problem = "integrity check: " + verdict;
    return false;
  }
  board::UserBase users(dir);
  std::vector<host::UserRecord> all;
  if (!users.LoadAll(all, problem)) return false;
  if (all.size() > 7) {
    problem = std::to_string(all.size()) + " rows for 7 names";
    return false;
  }
  for (const host::UserRecord& r : all) {
    const std::string mark =
        "generation " + std::to_string(r.Long(host::UserRecord::kCallsOffset));
    if (r.Text(host::UserRecord::kCityOffset, host::UserRecord::kCityWidth) !=
            mark ||
        r.Text(host::UserRecord::kCommentOffset,
               host::UserRecord::kCommentWidth) != mark ||
        r.Name() !=
            "Caller " +
                std::to_string(r.Long(host::UserRecord::kCallsOffset) % 7)) {
      problem = "a torn record of " + r.Name();
      return false;
    }
  }
  return true;
}

// Reads every copy with fidonet-jam; "" when all read whole.
constexpr char kJamCheck[] = R"(
const JAM = require(process.argv[2]);
const dirs = process.argv.slice(3);
let messages = 0;
const fail = (d, e) => { console.error(d + ': ' + e); process.exit(1); };
const one = (i) => {
  if (i >= dirs.length) { console.log(String(messages)); return; }
  const base = JAM(dirs[i] + '/sysop');
  base.readJDX((err) => {
    if (err) fail(dirs[i], err);
    const next = (n) => {
      if (n > base.size()) return one(i + 1);
      base.readHeader(n, (e, h) => {
        if (e) fail(dirs[i], e);
        base.decodeMessage(h, {defaultEncoding: 'cp437'}, (e2, text) => {
          if (e2) fail(dirs[i], e2);
          const d = base.decodeHeader(h, {defaultEncoding: 'cp437'});
          if (!text.startsWith('Message ' + d.subj.substr(8) + '\n')) fail(dirs[i], 'text ' + n);
          ++messages;
          next(n + 1);
        });
      });
    };
    next(1);
  });
};
one(0);
)";

void CopyBase(const std::string& from, const std::string& to_dir) {
  ::mkdir(to_dir.c_str(), 0755);
  for (const char* ext : {".jhr", ".jdt", ".jdx", ".jlr"}) {
    std::string bytes;
    if (!platform::ReadBinaryFile(from + ext, bytes)) continue;
    std::FILE* f = std::fopen((to_dir + "/sysop" + ext).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
}

TEST(CrashSafety, KilledWhilePostingAndSavingLeavesWholeBasesAndRecords) {
  TempDir dir;
  board::BoardConfig config;
  config.dir = dir.path();
  config.bad_dir = dir.path() + "badmail/";
  board::AreaConfig area;
  area.number = 1;
  area.name = "Sysop reports";
  area.base = dir.path() + "msgbase/sysop";
  config.areas.push_back(area);
  const std::string work_dir = dir.path() + "node1/";
  ::mkdir(work_dir.c_str(), 0755);
  ::mkdir((dir.path() + "copies").c_str(), 0755);

  std::mt19937 random(20260131);
  std::uniform_int_distribution<long> delay_us(0, 6000);
  const auto start = std::chrono::steady_clock::now();
  int kills = 0, torn_appends = 0, in_post = 0, in_save = 0, messages = 0;
  void* shared = ::mmap(nullptr, sizeof(int), PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(shared, MAP_FAILED);
  volatile int* phase = static_cast<volatile int*>(shared);
  std::vector<std::string> copies;
  uint32_t seed = 0;
  for (;
       kills < kKills && std::chrono::steady_clock::now() - start < kTimeLimit;
       ++kills) {
    if (kills % kKillsPerBase == 0) {
      for (const char* ext : {".jhr", ".jdt", ".jdx", ".jlr"})
        ::unlink((area.base + ext).c_str());
    }
    seed += 100000;
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    *phase = kBetween;
    if (pid == 0)
      PostAndSaveForever(config, work_dir, seed, kills % 2 == 1, phase);
    timespec ts{0, delay_us(random) * 1000};
    ::nanosleep(&ts, nullptr);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    in_post += *phase == kPosting;
    in_save += *phase == kSaving;

    std::string problem;
    bool torn_tail = false;
    struct stat st;
    // A base is there for readers once its index is: a kill while the
    // very first append made the files leaves none yet, and the next append
    // makes it whole.
    if (::stat((area.base + ".jdx").c_str(), &st) == 0) {
      const int count = CheckBase(area.base, problem, torn_tail);
      ASSERT_GE(count, 0) << "after kill " << kills << ": " << problem;
      messages += count;
      torn_appends += torn_tail;
      copies.push_back(dir.path() + "copies/" + std::to_string(kills));
      CopyBase(area.base, copies.back());
    }
    ASSERT_TRUE(CheckUsers(dir.path(), problem))
        << "after kill " << kills << ": " << problem;
  }
  EXPECT_GE(kills, 300) << "too few kills in the time allowed";
  // Whatever the last kill left, the next post goes through.
  {
    board::MessageAreas areas(config, [](const std::string&) {});
    dir.Write("node1/MSGTMP", Body(7));
    EXPECT_GE(
        areas.PostMessage("Nuvarion", "Sysop", "Subject 7", 1, 0, work_dir), 0);
    std::string problem;
    bool torn_tail = false;
    EXPECT_GE(CheckBase(area.base, problem, torn_tail), 1) << problem;
  }
  std::printf(
      "crash safety: %d kills, %d while posting (%d left a cut-off append), %d "
      "while "
      "saving a record, %d messages read back\n",
      kills, in_post, torn_appends, in_save, messages);
  RecordProperty("kills", kills);
  RecordProperty("kills_while_posting", in_post);
  RecordProperty("kills_while_saving", in_save);
  ::munmap(shared, sizeof(int));

  const std::string module = FidonetJamModule();
  REQUIRE_PEER(
      !module.empty(),
      "node or fidonet-jam missing; the board's own reader checked every base");
  dir.Write("check.js", kJamCheck);
  std::vector<std::string> argv = {"/usr/bin/env", "node",
                                   dir.path() + "check.js", module};
  argv.insert(argv.end(), copies.begin(), copies.end());
  ProcessResult r = RunProcess(argv, "");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, std::to_string(messages) + "\n") << r.err;
}

}  // namespace
}  // namespace nuvarion::testing
