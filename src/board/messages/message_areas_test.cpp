#include "board/messages/message_areas.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <ctime>
#include <regex>
#include <set>

#include "board/messages/jam/jam_base.h"
#include "tests/support/scripted_host.h"

namespace nuvarion::board {
namespace {

using jam::attribute::kLocal;
using jam::attribute::kPrivate;
using jam::attribute::kTypeEcho;
using jam::attribute::kTypeLocal;
using jam::attribute::kTypeNet;
using testing::TempDir;

constexpr char kBoardIni[] =
    "[Board]\r\n"
    "[Area 1]\r\nName = Sysop\r\nKind = local\r\nBase = msgbase/sysop\r\n"
    "[Area 2]\r\nName = Support\r\nKind = echo\r\nBase = msgbase/support\r\n"
    "[Area 3]\r\nName = Netmail\r\nKind = net\r\nBase = msgbase/netmail\r\n"
    "[Area 4]\r\nName = Blocked\r\nKind = local\r\nBase = blocker/x\r\n"
    "[Area 5]\r\nName = Foreign\r\nKind = local\r\nBase = foreign\r\n";

// 2:280/1, then a second address that must never be used.
const std::string kAkaPro("\x02\0\x18\x01\x01\0\0\0\x02\0\x18\x01\x64\0\0\0",
                          16);

class MessageAreasTest : public ::testing::Test {
 protected:
  MessageAreasTest() {
    board_.Write("board.ini", kBoardIni);
    board_.Write("AKA.PRO", kAkaPro);
    board_.Write("blocker", "a file where a folder should be");
    board_.Write("foreign.jhr", std::string(2048, 'x'));
    board_.Write("node1/MSGTMP", "Line one\r\nLine \xC4 two\r\n\x1A after EOF");
    std::string error;
    EXPECT_TRUE(LoadBoardConfig(board_.path(), config_, error)) << error;
  }

  MessageAreas Areas() {
    return MessageAreas(config_,
                        [this](const std::string& l) { log_.push_back(l); });
  }

  jam::Message ReadBack(const std::string& base, size_t index) {
    jam::BaseReader reader;
    std::string error;
    jam::Message m;
    EXPECT_TRUE(reader.Open(board_.path() + base, error)) << error;
    EXPECT_EQ(reader.Read(index, m, error), jam::BaseReader::Slot::kMessage)
        << error;
    return m;
  }

  std::string Work() const { return board_.path() + "node1/"; }

  TempDir board_;
  BoardConfig config_;
  std::vector<std::string> log_;
};

TEST_F(MessageAreasTest, PostWritesEveryField) {
  MessageAreas areas = Areas();
  const std::string title =
      "Nuvarion 2.20\xE1"
      "1";
  ASSERT_EQ(areas.PostMessage(title, "Sysop", "New User", 1, 1, Work()), 1);
  EXPECT_TRUE(log_.empty());

  const jam::Message m = ReadBack("msgbase/sysop", 0);
  EXPECT_EQ(m.text, "Line one\rLine \xC4 two\r");
  EXPECT_EQ(m.header.attribute, kLocal | kTypeLocal | kPrivate);
  std::tm tm{};
  std::time_t now = std::time(nullptr);
  ::localtime_r(&now, &tm);
  EXPECT_NEAR(static_cast<double>(m.header.date_written),
              static_cast<double>(now + tm.tm_gmtoff), 60.0);

  ASSERT_EQ(m.subfields.size(), 7u);
  const std::pair<uint16_t, std::string> expected[] = {
      {jam::subfield::kOAddress, "2:280/1"},
      {jam::subfield::kSenderName, title},
      {jam::subfield::kReceiverName, "Sysop"},
      {jam::subfield::kSubject, "New User"},
      {jam::subfield::kMsgId, ""},
      {jam::subfield::kFtsKludge, "CHRS: CP437 2"},
      {jam::subfield::kTzUtcInfo, ""},
  };
  for (size_t i = 0; i < m.subfields.size(); ++i) {
    EXPECT_EQ(m.subfields[i].id, expected[i].first) << i;
    if (!expected[i].second.empty()) {
      EXPECT_EQ(m.subfields[i].data, expected[i].second) << i;
    }
  }
  EXPECT_TRUE(std::regex_match(*m.Find(jam::subfield::kMsgId),
                               std::regex("2:280/1 [0-9a-f]{8}")));
  EXPECT_TRUE(std::regex_match(*m.Find(jam::subfield::kTzUtcInfo),
                               std::regex("[+-][01][0-9][0-5][0-9]")));
}

TEST_F(MessageAreasTest, AttributesAddressesAndNumbersPerKind) {
  MessageAreas areas = Areas();
  const host::NetAddress dest{1, 2, 3, 4};
  EXPECT_EQ(areas.PostMessage("A", "B", "s", 1, 0, Work()), 1);
  EXPECT_EQ(areas.PostMessage("A", "B", "s", 1, 1, Work()), 2);
  EXPECT_EQ(areas.PostMessage("A", "All", "s", 2, 0, Work()), 1);
  EXPECT_EQ(areas.PostNetmail("A", "B", "s", 3, dest, Work()), 1);
  ASSERT_TRUE(log_.empty()) << log_[0];

  EXPECT_EQ(ReadBack("msgbase/sysop", 0).header.attribute, kLocal | kTypeLocal);
  EXPECT_EQ(ReadBack("msgbase/sysop", 1).header.attribute,
            kLocal | kTypeLocal | kPrivate);
  const jam::Message echo = ReadBack("msgbase/support", 0);
  EXPECT_EQ(echo.header.attribute, kLocal | kTypeEcho);
  EXPECT_EQ(echo.Find(jam::subfield::kDAddress), nullptr);
  const jam::Message net = ReadBack("msgbase/netmail", 0);
  EXPECT_EQ(net.header.attribute, kLocal | kTypeNet);
  ASSERT_NE(net.Find(jam::subfield::kDAddress), nullptr);
  EXPECT_EQ(*net.Find(jam::subfield::kDAddress), "1:2/3.4");
  EXPECT_EQ(*net.Find(jam::subfield::kOAddress), "2:280/1");

  // MSGIDs are unique across the whole board, not just within an area.
  std::set<std::string> ids = {
      *ReadBack("msgbase/sysop", 0).Find(jam::subfield::kMsgId),
      *ReadBack("msgbase/sysop", 1).Find(jam::subfield::kMsgId),
      *echo.Find(jam::subfield::kMsgId), *net.Find(jam::subfield::kMsgId)};
  EXPECT_EQ(ids.size(), 4u);
}

TEST_F(MessageAreasTest, FailedPostsKeepTheMessageInBadMail) {
  const struct {
    const char* name;
    bool netmail;
    int area;
    bool drop_aka;
    const char* reason;
  } cases[] = {
      {"netmail into a local area", true, 1, false,
       "area 1 (Sysop) is a local area; netmail goes to a net area"},
      {"netmail into an echo area", true, 2, false,
       "area 2 (Support) is an echo area; netmail goes to a net area"},
      {"message into a net area", false, 3, false,
       "area 3 (Netmail) is a net area; it takes netmail only"},
      {"no such area", false, 9, false, "there is no such area in board.ini"},
      {"netmail without AKA.PRO", true, 3, true,
       "the board has no address of its own"},
      {"echo without AKA.PRO", false, 2, true,
       "the board has no address of its own"},
      {"base cannot be made", false, 4, false, "blocker is not a folder"},
      {"base is not JAM", false, 5, false, "foreign.jhr is not a JAM base"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log_.clear();
    if (c.drop_aka) ::unlink((board_.path() + "AKA.PRO").c_str());
    MessageAreas areas = Areas();
    const long n =
        c.netmail ? areas.PostNetmail("Me", "You", "Subj", c.area,
                                      host::NetAddress{2, 280, 1, 0}, Work())
                  : areas.PostMessage("Me", "You", "Subj", c.area, 1, Work());
    EXPECT_EQ(n, -1);
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_NE(log_[0].find(c.reason), std::string::npos) << log_[0];
    const std::string marker = "; the message is kept in ";
    const size_t at = log_[0].find(marker);
    ASSERT_NE(at, std::string::npos) << log_[0];
    const std::string kept = log_[0].substr(at + marker.size());
    EXPECT_EQ(kept.rfind(config_.bad_dir, 0), 0u) << kept;
    const std::string text = board_.Read(kept.substr(board_.path().size()));
    EXPECT_NE(text.find("Subject: Subj\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\n\r\nLine one\r\nLine \xC4 two\r\n"),
              std::string::npos)
        << testing::Visible(text);
    if (c.drop_aka) board_.Write("AKA.PRO", kAkaPro);
  }
  EXPECT_FALSE(board_.Exists("msgbase/sysop.jhr"));
  EXPECT_FALSE(board_.Exists("msgbase/netmail.jhr"));
}

TEST_F(MessageAreasTest, NothingToPostOrNowhereToKeepIt) {
  MessageAreas areas = Areas();
  EXPECT_EQ(areas.PostMessage("Me", "You", "s", 1, 0, board_.path()), -1);
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_EQ(log_[0], "Message to area 1 not posted: cannot read " +
                         board_.path() + "MSGTMP");

  config_.bad_dir = board_.path() + "blocker/bad/";
  EXPECT_EQ(areas.PostMessage("Me", "You", "s", 3, 0, Work()), -1);
  ASSERT_EQ(log_.size(), 2u);
  EXPECT_NE(log_[1].find("it could not be kept either"), std::string::npos);
  EXPECT_NE(log_[1].find("its body is still in " + Work() + "MSGTMP"),
            std::string::npos)
      << log_[1];
}

TEST_F(MessageAreasTest, LocalAreaWorksWithoutABoardAddress) {
  ::unlink((board_.path() + "AKA.PRO").c_str());
  MessageAreas areas = Areas();
  ASSERT_EQ(areas.PostMessage("Me", "You", "s", 1, 0, Work()), 1);
  const jam::Message m = ReadBack("msgbase/sysop", 0);
  EXPECT_EQ(m.Find(jam::subfield::kOAddress), nullptr);
  EXPECT_TRUE(std::regex_match(*m.Find(jam::subfield::kMsgId),
                               std::regex("nuvarion [0-9a-f]{8}")));
}

TEST_F(MessageAreasTest, BodyCannotPoseAsKludgeLines) {
  board_.Write("node1/MSGTMP", "\x01MSGID: 1:1/1 bogus\r\nok \x01 inside\r\n");
  MessageAreas areas = Areas();
  ASSERT_EQ(areas.PostMessage("Me", "You", "s", 1, 0, Work()), 1);
  EXPECT_EQ(ReadBack("msgbase/sysop", 0).text,
            "@MSGID: 1:1/1 bogus\rok \x01 inside\r");
}

// A body of several blocks goes to .jdt as it is read, never whole in
// memory: line ends, kludge bytes and the Ctrl-Z end come out as for a short
// one wherever a block boundary falls (CR LF pairs and 0x01 line starts
// split across them included).
TEST_F(MessageAreasTest, LongBodyIsStoredExactlyAcrossBlocks) {
  std::string dos, want;
  for (int i = 0; want.size() < 700 * 1024; ++i) {
    // The first lines put a run of kludge bytes across the first block's
    // end (4 KiB read ahead), where only the first of them starts a line.
    std::string line;
    if (i == 0) {
      line.assign(4000, 'a');
    } else if (i == 1) {
      line.assign(200, '\x01');
    } else {
      if (i % 7 == 0) line += '\x01';
      line.append(1 + i * 37 % 301,
                  i % 3 ? static_cast<char>('a' + i % 26) : '\x01');
    }
    if (i % 11 == 0) line += "\rlone CR";
    line += i % 5 == 0 ? "\n" : "\r\n";
    dos += line;
    for (size_t k = 0; k < line.size(); ++k) {
      if (line[k] == '\r' && k + 1 < line.size() && line[k + 1] == '\n')
        continue;
      const bool start = want.empty() || want.back() == '\r';
      want +=
          line[k] == '\n' ? '\r' : (start && line[k] == '\x01' ? '@' : line[k]);
    }
  }
  board_.Write("node1/MSGTMP", dos +
                                   "\x1A"
                                   "after the end");
  MessageAreas areas = Areas();
  ASSERT_EQ(areas.PostMessage("Me", "You", "s", 1, 0, Work()), 1);
  const jam::Message m = ReadBack("msgbase/sysop", 0);
  EXPECT_EQ(m.text.size(), want.size());
  EXPECT_TRUE(m.text == want);
  EXPECT_EQ(m.header.text_length, want.size());
}

// Line ends, each on its own and split by the first block's end (the 4 KiB
// read ahead for the report's opening): CR LF, CR and LF each end one line.
TEST_F(MessageAreasTest, EveryLineEndIsOneCrWhereverABlockEnds) {
  const struct {
    std::string dos, stored;
  } cases[] = {
      {"a\r\r\nb\n\nc\rd", "a\r\rb\r\rc\rd"},
      {std::string(4095, 'a') + "\r\n\x01" + "b\r\n",
       std::string(4095, 'a') + "\r@b\r"},
      {std::string(4095, 'a') + "\r\r\nb", std::string(4095, 'a') + "\r\rb"},
      {std::string(4096, 'a') + "\n\n", std::string(4096, 'a') + "\r\r"},
  };
  int number = 0;
  for (const auto& c : cases) {
    board_.Write("node1/MSGTMP", c.dos);
    MessageAreas areas = Areas();
    ASSERT_EQ(areas.PostMessage("Me", "You", "s", 1, 0, Work()), ++number);
    EXPECT_TRUE(ReadBack("msgbase/sysop", number - 1).text == c.stored)
        << "case " << number;
  }
}

// A base cut short takes no post: the message goes to bad mail with a log
// line naming the damage, and the base is left as it was.
TEST_F(MessageAreasTest, PostIntoABaseCutShortGoesToBadMail) {
  for (const char* file : {"msgbase/sysop.jdt", "msgbase/sysop.jdx"}) {
    SCOPED_TRACE(file);
    for (const char* ext : {".jhr", ".jdt", ".jdx", ".jlr"})
      ::unlink((board_.path() + "msgbase/sysop" + ext).c_str());
    log_.clear();
    MessageAreas areas = Areas();
    ASSERT_EQ(areas.PostMessage("Me", "You", "First", 1, 0, Work()), 1);
    ASSERT_EQ(areas.PostMessage("Me", "You", "Second", 1, 0, Work()), 2);
    const std::string path = board_.path() + file;
    ASSERT_EQ(::truncate(path.c_str(), 8), 0);
    const std::string before = board_.Read("msgbase/sysop.jhr") +
                               board_.Read("msgbase/sysop.jdt") +
                               board_.Read("msgbase/sysop.jdx");
    EXPECT_EQ(areas.PostMessage("Me", "You", "Third", 1, 0, Work()), -1);
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_EQ(log_[0].rfind(
                  "Message to area 1 failed: " + path + " is cut short: ", 0),
              0u)
        << log_[0];
    const std::string marker = "; the message is kept in ";
    const size_t at = log_[0].find(marker);
    ASSERT_NE(at, std::string::npos) << log_[0];
    const std::string kept =
        board_.Read(log_[0].substr(at + marker.size() + board_.path().size()));
    EXPECT_NE(kept.find("Subject: Third\r\n"), std::string::npos) << kept;
    EXPECT_NE(kept.find("\r\n\r\nLine one\r\nLine \xC4 two\r\n"),
              std::string::npos)
        << kept;
    EXPECT_EQ(board_.Read("msgbase/sysop.jhr") +
                  board_.Read("msgbase/sysop.jdt") +
                  board_.Read("msgbase/sysop.jdx"),
              before);
  }
}

// A new-user report says in its header whose it is; other posts do not.
TEST_F(MessageAreasTest, ReportCarriesWhoseItIs) {
  const struct {
    const char* subject;
    const char* body;
    const char* about;  // nullptr: no such kludge
  } cases[] = {
      {"New User",
       " \r\n > NewUser information about Ann Caller\r\n\r\nQ : A\r\n",
       "Ann Caller"},
      {"New User", "\r\n   \r\n > NewUser information about J\x81rgen\r\n",
       "J\x81rgen"},
      {"New User",
       " \r\nSomething else\r\n > NewUser information about Eve\r\n", nullptr},
      {"Welcome", " \r\n > NewUser information about Ann Caller\r\n", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    for (const char* ext : {".jhr", ".jdt", ".jdx", ".jlr"})
      ::unlink((board_.path() + "msgbase/sysop" + ext).c_str());
    board_.Write("node1/MSGTMP", c.body);
    MessageAreas areas = Areas();
    ASSERT_EQ(areas.PostMessage("Me", "Sysop", c.subject, 1, 0, Work()), 1);
    const jam::Message m = ReadBack("msgbase/sysop", 0);
    std::vector<std::string> kludges;
    for (const jam::Subfield& f : m.subfields) {
      if (f.id == 2000) kludges.push_back(f.data);
    }
    std::vector<std::string> want = {"CHRS: CP437 2"};
    if (c.about) want.push_back(std::string("NUVARION-ABOUT: ") + c.about);
    EXPECT_EQ(kludges, want);
  }
}

TEST_F(MessageAreasTest, FindIsTrueExactlyForUsableConfiguredAreas) {
  MessageAreas areas = Areas();
  const struct {
    int area;
    bool found;
  } cases[] = {{1, true},  {2, true},  {3, true}, {4, false},
               {5, false}, {0, false}, {9, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(areas.Find(c.area) != 0, c.found) << c.area;
  }
  // The two configured areas that cannot be used say why in the log.
  ASSERT_EQ(log_.size(), 2u);
  EXPECT_EQ(log_[0].rfind("Message area 4 (Blocked) cannot be used: ", 0), 0u);
  EXPECT_EQ(log_[1].rfind("Message area 5 (Foreign) cannot be used: ", 0), 0u);
  // Finding creates nothing; the first post does.
  EXPECT_FALSE(board_.Exists("msgbase"));
}

}  // namespace
}  // namespace nuvarion::board
