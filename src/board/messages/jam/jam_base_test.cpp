#include "board/messages/jam/jam_base.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "board/messages/jam/jam_crc.h"
#include "platform/fake_clock_env.h"
#include "platform/file.h"
#include "tests/support/full_disk.h"
#include "tests/support/scripted_host.h"

namespace nuvarion::board::jam {
namespace {

using testing::TempDir;

Message Sample(const std::string& to, const std::string& text) {
  Message m;
  m.header.date_written = 1700000000;
  m.header.attribute = attribute::kLocal | attribute::kTypeLocal;
  m.subfields = {{subfield::kSenderName,
                  "Nuvarion 2.20\xE1"
                  "1"},
                 {subfield::kReceiverName, to},
                 {subfield::kSubject, "New User"},
                 {subfield::kMsgId, "2:280/1 0000abcd"}};
  m.text = text;
  return m;
}

uint32_t U32At(const std::string& b, size_t off) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i)
    v |= static_cast<uint32_t>(static_cast<uint8_t>(b[off + i])) << (8 * i);
  return v;
}

std::string Append(const std::string& base, const Message& m, uint32_t& n) {
  std::string error;
  return AppendMessage(base, m, n, error) ? "" : error;
}

TEST(JamBaseTest, NewBaseIsCreatedCompleteAndReadsBack) {
  TempDir dir;
  const std::string base = dir.path() + "msgbase/deeper/sysop";
  uint32_t n = 0;
  ASSERT_EQ(Append(base, Sample("Sysop", "Hello\r"), n), "");
  EXPECT_EQ(n, 1u);
  ASSERT_EQ(Append(base, Sample("All", "Second\r"), n), "");
  EXPECT_EQ(n, 2u);

  const std::string jhr = dir.Read("msgbase/deeper/sysop.jhr");
  const std::string jdx = dir.Read("msgbase/deeper/sysop.jdx");
  EXPECT_EQ(dir.Read("msgbase/deeper/sysop.jdt"), "Hello\rSecond\r");
  EXPECT_TRUE(dir.Exists("msgbase/deeper/sysop.jlr"));
  EXPECT_EQ(dir.Read("msgbase/deeper/sysop.jlr"), "");
  ASSERT_EQ(jdx.size(), 16u);
  EXPECT_EQ(U32At(jdx, 0), JamCrc("sysop"));
  EXPECT_EQ(U32At(jdx, 4), 1024u);
  EXPECT_EQ(U32At(jdx, 8), 0xC4E78E22u);  // "all"
  const uint32_t second = U32At(jdx, 12);
  // The second header is the first one less two bytes ("All", "Sysop").
  EXPECT_EQ(jhr.size() - second, second - 1024 - 2);
  EXPECT_EQ(U32At(jhr, 8), 2u);            // modification counter
  EXPECT_EQ(U32At(jhr, 12), 2u);           // active messages
  EXPECT_EQ(U32At(jhr, 20), 1u);           // base message number
  EXPECT_EQ(U32At(jhr, second + 48), 2u);  // number
  EXPECT_EQ(U32At(jhr, second + 60), 6u);  // text offset
  EXPECT_EQ(U32At(jhr, second + 64), 7u);  // text length
  EXPECT_EQ(U32At(jhr, second + 16), JamCrc("2:280/1 0000abcd"));

  BaseReader reader;
  std::string error;
  ASSERT_TRUE(reader.Open(base, error)) << error;
  ASSERT_EQ(reader.size(), 2u);
  Message m;
  ASSERT_EQ(reader.Read(1, m, error), BaseReader::Slot::kMessage) << error;
  EXPECT_EQ(m.header.message_number, 2u);
  EXPECT_EQ(m.text, "Second\r");
  EXPECT_EQ(m.subfields, Sample("All", "").subfields);
  EXPECT_EQ(reader.NumberAt(1), 2u);
}

TEST(JamBaseTest, NumbersFollowIndexSizeAndBaseNumber) {
  TempDir dir;
  const std::string base = dir.path() + "echo";
  uint32_t n = 0;
  ASSERT_EQ(Append(base, Sample("All", "x"), n), "");
  // A packed base starting at 500, with one empty index slot after the
  // message the board wrote.
  std::string jhr = dir.Read("echo.jhr");
  jhr[20] = static_cast<char>(500 & 0xFF);
  jhr[21] = static_cast<char>(500 >> 8);
  dir.Write("echo.jhr", jhr);
  dir.Write("echo.jdx", dir.Read("echo.jdx") + std::string(8, '\xFF'));
  ASSERT_EQ(Append(base, Sample("All", "y"), n), "");
  EXPECT_EQ(n, 502u);

  BaseReader reader;
  std::string error;
  ASSERT_TRUE(reader.Open(base, error)) << error;
  Message m;
  EXPECT_EQ(reader.Read(1, m, error), BaseReader::Slot::kEmpty);
  ASSERT_EQ(reader.Read(2, m, error), BaseReader::Slot::kMessage) << error;
  EXPECT_EQ(m.header.message_number, 502u);
  EXPECT_EQ(reader.NumberAt(2), 502u);
}

TEST(JamBaseTest, RefusesDamagedBasesAndChangesNothing) {
  const struct {
    const char* name;
    const char* ext;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"not JAM", ".jhr", std::string(1024, 'x'), "is not a JAM base"},
      {"short header", ".jhr", std::string("JAM\0", 4), "is not a JAM base"},
      {"torn index", ".jdx", std::string(12, '\0'), "is damaged"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    uint32_t n = 0;
    ASSERT_EQ(Append(dir.path() + "b", Sample("All", "x"), n), "");
    dir.Write(std::string("b") + c.ext, c.bytes);
    const std::string before =
        dir.Read("b.jhr") + dir.Read("b.jdt") + dir.Read("b.jdx");
    EXPECT_NE(Append(dir.path() + "b", Sample("All", "y"), n).find(c.reason),
              std::string::npos);
    EXPECT_EQ(dir.Read("b.jhr") + dir.Read("b.jdt") + dir.Read("b.jdx"),
              before);
  }
}

// A full disk part-way through an append: the files are cut back to where
// they were, so no reader ever meets half a message.
TEST(JamBaseTest, FailedWriteLeavesTheBaseAsItWas) {
  for (const char* full : {"b.jdt", "b.jdx"}) {
    SCOPED_TRACE(full);
    TempDir dir;
    uint32_t n = 0;
    ASSERT_EQ(Append(dir.path() + "b", Sample("All", "first\r"), n), "");
    const std::string jhr = dir.Read("b.jhr"), jdt = dir.Read("b.jdt");
    const std::string jdx = dir.Read("b.jdx");
    const std::string victim = dir.path() + full;
    ASSERT_EQ(::unlink(victim.c_str()), 0);
    ASSERT_EQ(::nuvarion::testing::MakeFullDisk(victim), 0);

    std::string error;
    EXPECT_FALSE(
        AppendMessage(dir.path() + "b", Sample("All", "lost\r"), n, error));
    EXPECT_NE(error.find(victim), std::string::npos) << error;
    EXPECT_EQ(dir.Read("b.jhr"), jhr);
    if (std::string(full) != "b.jdt") {
      EXPECT_EQ(dir.Read("b.jdt"), jdt);
    } else {
      EXPECT_EQ(dir.Read("b.jdx"), jdx);
    }
  }
}

// A write that fails after the text and the header went out (the index on
// a full disk) cuts every file back: a new base stays an empty base, its
// 1024-byte fixed header counting no message, its text file empty.
TEST(JamBaseTest, FailedIndexWriteCutsTheTextAndHeaderBack) {
  TempDir dir;
  const std::string jdx = dir.path() + "b.jdx";
  ASSERT_EQ(::nuvarion::testing::MakeFullDisk(jdx), 0);
  uint32_t n = 0;
  std::string error;
  EXPECT_FALSE(
      AppendMessage(dir.path() + "b", Sample("All", "lost\r"), n, error));
  EXPECT_NE(error.find(jdx), std::string::npos) << error;
  const std::string jhr = dir.Read("b.jhr");
  ASSERT_EQ(jhr.size(), 1024u);
  EXPECT_EQ(jhr.substr(0, 4), std::string("JAM\0", 4));
  EXPECT_EQ(U32At(jhr, 12), 0u);  // ActiveMsgs
  EXPECT_EQ(dir.Read("b.jdt"), "");
}

// Another JAM tool holds the lock (the first byte of .jhr, taken here with
// fcntl directly) for longer than the writer waits: the append fails and
// changes nothing, and succeeds once the tool is gone.
TEST(JamBaseTest, AppendGivesUpOnALockHeldPastItsWait) {
  TempDir dir;
  const std::string base = dir.path() + "sysop";
  uint32_t n = 0;
  ASSERT_EQ(Append(base, Sample("Sysop", "First\r"), n), "");
  const std::string jhr_before = dir.Read("sysop.jhr");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t tool = ::fork();
  if (tool == 0) {
    const int fd = ::open((base + ".jhr").c_str(), O_RDWR);
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 1;
    const bool locked = fd >= 0 && ::fcntl(fd, F_SETLK, &fl) == 0;
    if (::write(ready[1], locked ? "L" : "F", 1) != 1) ::_exit(1);
    ::alarm(60);
    for (;;) ::pause();
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ::close(ready[0]);
  ::close(ready[1]);
  ASSERT_EQ(c, 'L');
  AppendOptions options;
  options.lock_wait = std::chrono::milliseconds(200);
  std::string error;
  {
    // The wait on the fake clock; the tool and its lock are real.
    platform::FakeClockEnv env;
    platform::ScopedEnv scoped(env);
    EXPECT_FALSE(
        AppendMessage(base, Sample("All", "Second\r"), n, error, options));
    EXPECT_GE(env.clock().Elapsed(), std::chrono::milliseconds(200));
    EXPECT_LE(env.clock().Elapsed(),
              std::chrono::milliseconds(200) + platform::kLockRetryStep);
  }
  EXPECT_EQ(error,
            "cannot lock " + base + ".jhr: another process held it for 200 ms");
  EXPECT_EQ(dir.Read("sysop.jhr"), jhr_before);
  EXPECT_EQ(dir.Read("sysop.jdt"), "First\r");
  ::kill(tool, SIGKILL);
  ::waitpid(tool, nullptr, 0);
  EXPECT_TRUE(AppendMessage(base, Sample("All", "Second\r"), n, error, options))
      << error;
  EXPECT_EQ(n, 2u);
}

TEST(JamBaseTest, CanOpenOrCreate) {
  const struct {
    const char* name;
    const char* file;  // made before the check ("" none)
    std::string bytes;
    const char* base;
    bool ok;
  } cases[] = {
      {"new in a folder", "", "", "area", true},
      {"new in folders to make", "", "", "msgbase/a/area", true},
      {"empty header file", "area.jhr", "", "area", true},
      {"not JAM", "area.jhr", std::string(1024, 'x'), "area", false},
      {"parent is a file", "msgbase", "x", "msgbase/area", false},
      {"grandparent is a file", "msgbase", "x", "msgbase/a/area", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    if (*c.file) dir.Write(c.file, c.bytes);
    std::string error;
    EXPECT_EQ(CanOpenOrCreate(dir.path() + c.base, error), c.ok) << error;
    EXPECT_EQ(error.empty(), c.ok) << error;
  }
  TempDir dir;
  uint32_t n = 0;
  std::string error;
  ASSERT_EQ(Append(dir.path() + "area", Sample("All", "x"), n), "");
  EXPECT_TRUE(CanOpenOrCreate(dir.path() + "area", error)) << error;
  ASSERT_EQ(::mkdir((dir.path() + "dir.jhr").c_str(), 0755), 0);
  EXPECT_FALSE(CanOpenOrCreate(dir.path() + "dir", error));
}

TEST(JamBaseTest, ReaderReportsAnIndexPointingNowhere) {
  TempDir dir;
  uint32_t n = 0;
  ASSERT_EQ(Append(dir.path() + "b", Sample("All", "x"), n), "");
  std::string jdx = dir.Read("b.jdx");
  jdx[5] = '\x7F';  // header offset far past the end of .jhr
  dir.Write("b.jdx", jdx);
  BaseReader reader;
  std::string error;
  ASSERT_TRUE(reader.Open(dir.path() + "b", error)) << error;
  Message m;
  EXPECT_EQ(reader.Read(0, m, error), BaseReader::Slot::kDamaged);
  EXPECT_EQ(error, "message 1: no header where the index points");
}

// The index's slots give the numbers: a header that says another number
// than its slot is not that slot's message (index entries swapped, a base
// renumbered in one file only), and is reported, not shown as if it were.
TEST(JamBaseTest, ReaderReportsAHeaderNumberedOtherThanItsSlot) {
  TempDir dir;
  uint32_t n = 0;
  ASSERT_EQ(Append(dir.path() + "b", Sample("Ann", "one"), n), "");
  ASSERT_EQ(Append(dir.path() + "b", Sample("Bob", "two"), n), "");
  // Index records are 8 bytes, the header's offset in their last four:
  // the two slots point at each other's headers.
  std::string jdx = dir.Read("b.jdx");
  ASSERT_EQ(jdx.size(), 16u);
  for (size_t i = 4; i < 8; ++i) std::swap(jdx[i], jdx[i + 8]);
  dir.Write("b.jdx", jdx);
  BaseReader reader;
  std::string error;
  ASSERT_TRUE(reader.Open(dir.path() + "b", error)) << error;
  Message m;
  EXPECT_EQ(reader.Read(0, m, error), BaseReader::Slot::kDamaged);
  EXPECT_EQ(error,
            "message 1: the header where the index points is numbered 2");
  EXPECT_EQ(reader.Read(1, m, error), BaseReader::Slot::kDamaged);
  EXPECT_EQ(error,
            "message 2: the header where the index points is numbered 1");
}

// Found by fuzz/jam_fuzz: a base message number of FFFFFFFF with two index
// records gave the second message the number 0, by which it could not be
// found. A position past the last 32-bit number is damage, never read.
TEST(JamBaseTest, IndexPastTheLastNumberIsDamageNotAWrappedNumber) {
  TempDir dir;
  uint32_t n = 0;
  ASSERT_EQ(Append(dir.path() + "b", Sample("All", "x"), n), "");
  ASSERT_EQ(Append(dir.path() + "b", Sample("All", "y"), n), "");
  std::string jhr = dir.Read("b.jhr");
  jhr.replace(20, 4, "\xFF\xFF\xFF\xFF");  // base message number
  // The first message renumbered with it (MessageNumber, 48 bytes into the
  // header after the 1024 of the fixed header), as a tool that renumbers
  // does: it is the slot's message.
  jhr.replace(1024 + 48, 4, "\xFF\xFF\xFF\xFF");
  dir.Write("b.jhr", jhr);
  BaseReader reader;
  std::string error;
  ASSERT_TRUE(reader.Open(dir.path() + "b", error)) << error;
  EXPECT_EQ(reader.damage(), dir.path() +
                                 "b.jdx is damaged: it indexes messages past "
                                 "number 4294967295 (base message number "
                                 "4294967295)");
  ASSERT_EQ(reader.size(), 1u);
  EXPECT_EQ(reader.NumberAt(0), 0xFFFFFFFFu);
  EXPECT_EQ(reader.IndexOf(0xFFFFFFFF), 0u);
  EXPECT_EQ(reader.IndexOf(0), reader.size());
  Message m;
  EXPECT_EQ(reader.Read(0, m, error), BaseReader::Slot::kMessage) << error;
  EXPECT_EQ(m.text, "x");
}

void Cut(const std::string& path, off_t size) {
  ASSERT_EQ(::truncate(path.c_str(), size), 0) << path;
}

// Three messages, then one of the files cut short as a crash or a careless
// copy leaves it: the writer refuses the base and changes nothing (a post
// appended at a cut .jdt's end would splice two texts), and the reader
// names the damage and still reads every message that is whole.
TEST(JamBaseTest, BaseCutShortIsRefusedAndReadAsFarAsItIsWhole) {
  const struct {
    const char* name;
    const char* ext;
    off_t size;          // what the file is cut to
    const char* damage;  // how the reason begins after the base path
    size_t readable;     // messages read whole afterwards
  } cases[] = {
      // Texts "one\r" "two\r" "three\r": 4 + 4 + 6 bytes.
      {"text cut into the last message", ".jdt", 11,
       ".jdt is cut short: it ends at byte 11, "
       "the text of message 3 at byte 14",
       2},
      {"text cut into the second", ".jdt", 5,
       ".jdt is cut short: it ends at byte 5, "
       "the text of message 3 at byte 14",
       1},
      {"index lacks the last record", ".jdx", 16,
       ".jdx is cut short: it indexes 2 of the 3 "
       "messages the base counts",
       3},
      {"index emptied", ".jdx", 0,
       ".jdx is cut short: it indexes 0 of the 3 "
       "messages the base counts",
       3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string base = dir.path() + "b";
    uint32_t n = 0;
    for (const char* text : {"one\r", "two\r", "three\r"})
      ASSERT_EQ(Append(base, Sample("All", text), n), "");
    Cut(base + c.ext, c.size);
    const std::string before =
        dir.Read("b.jhr") + "|" + dir.Read("b.jdt") + "|" + dir.Read("b.jdx");
    EXPECT_EQ(Append(base, Sample("All", "four\r"), n), base + c.damage);
    EXPECT_EQ(
        dir.Read("b.jhr") + "|" + dir.Read("b.jdt") + "|" + dir.Read("b.jdx"),
        before);

    BaseReader reader;
    std::string error;
    ASSERT_TRUE(reader.Open(base, error)) << error;
    EXPECT_EQ(reader.damage(), base + c.damage);
    ASSERT_EQ(reader.size(), 3u);
    size_t whole = 0;
    const char* texts[] = {"one\r", "two\r", "three\r"};
    for (size_t i = 0; i < 3; ++i) {
      Message m;
      EXPECT_EQ(reader.NumberAt(i), i + 1);
      ASSERT_EQ(reader.ReadHeader(i, m, error), BaseReader::Slot::kMessage)
          << error;
      EXPECT_EQ(m.header.message_number, i + 1);
      if (reader.Read(i, m, error) == BaseReader::Slot::kMessage) {
        EXPECT_EQ(m.text, texts[i]);
        ++whole;
      } else {
        EXPECT_EQ(error, "message " + std::to_string(i + 1) +
                             ": its text lies outside the text file");
        // What is there of it is still given.
        EXPECT_EQ(reader.ReadText(m.header, m.text, error), false);
        const off_t starts[] = {0, 4, 8};
        EXPECT_EQ(m.text, std::string(texts[i]).substr(
                              0, std::max<off_t>(0, c.size - starts[i])));
      }
    }
    EXPECT_EQ(whole, c.readable);
  }
}

// An append killed after writing its header to .jhr, before the index
// record: the header is a leftover, not damage. It stays unseen and the
// next post takes its number.
TEST(JamBaseTest, HeaderLeftByAKilledAppendIsNoDamage) {
  TempDir dir;
  const std::string base = dir.path() + "b";
  uint32_t n = 0;
  ASSERT_EQ(Append(base, Sample("All", "one\r"), n), "");
  Message orphan = Sample("All", "");
  orphan.header.message_number = 2;
  orphan.header.text_offset = 4;
  orphan.header.text_length = 5;
  dir.Write("b.jdt", dir.Read("b.jdt") + "lost\r");
  dir.Write("b.jhr", dir.Read("b.jhr") +
                         EncodeMessageHeader(orphan.header, orphan.subfields));
  {
    BaseReader reader;
    std::string error;
    ASSERT_TRUE(reader.Open(base, error)) << error;
    EXPECT_EQ(reader.damage(), "");
    EXPECT_EQ(reader.size(), 1u);
  }
  ASSERT_EQ(Append(base, Sample("All", "two\r"), n), "");
  EXPECT_EQ(n, 2u);
  BaseReader reader;
  std::string error;
  ASSERT_TRUE(reader.Open(base, error)) << error;
  EXPECT_EQ(reader.damage(), "");
  ASSERT_EQ(reader.size(), 2u);
  Message m;
  ASSERT_EQ(reader.Read(1, m, error), BaseReader::Slot::kMessage) << error;
  EXPECT_EQ(m.text, "two\r");
}

}  // namespace
}  // namespace nuvarion::board::jam
