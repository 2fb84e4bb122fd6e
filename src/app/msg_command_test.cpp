#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>

#include "board/messages/jam/jam_base.h"
#include "board/messages/message_areas.h"
#include "tests/support/board_fixture.h"

namespace nuvarion::testing {
namespace {

namespace jam = board::jam;

class MsgCommandTest : public ::testing::Test {
 protected:
  MsgCommandTest() {
    std::string error;
    EXPECT_TRUE(board::LoadBoardConfig(board_.dir(), config_, error)) << error;
  }

  void Post(const std::string& from, const std::string& subject, int area) {
    board_.files().Write("node1/MSGTMP",
                         "Nuvarion 2.20\xE1"
                         "1\r\n\xC4\xC4 done\r\n");
    board::MessageAreas areas(config_,
                              [](const std::string& l) { ADD_FAILURE() << l; });
    ASSERT_GT(areas.PostMessage(from, "Sysop", subject, area, 1,
                                board_.dir() + "node1/"),
              0);
  }

  jam::Message Stored(int area, size_t index) {
    jam::BaseReader reader;
    std::string error;
    jam::Message m;
    EXPECT_TRUE(reader.Open(config_.FindArea(area)->base, error)) << error;
    EXPECT_EQ(reader.Read(index, m, error), jam::BaseReader::Slot::kMessage);
    return m;
  }

  // JAM's local stamp, shown as it is: "YYYY-MM-DD HH:MM[:SS]".
  static std::string Date(uint32_t stamp, bool seconds) {
    std::time_t t = stamp;
    std::tm tm{};
    ::gmtime_r(&t, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d",
                  tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                  tm.tm_min);
    std::string s = buf;
    if (seconds) {
      std::snprintf(buf, sizeof buf, ":%02d", tm.tm_sec);
      s += buf;
    }
    return s;
  }

  TestBoard board_;
  board::BoardConfig config_;
};

TEST_F(MsgCommandTest, ListsAndReadsInUtf8) {
  Post(
      "Nuvarion 2.20\xE1"
      "1",
      "New User", 1);
  Post("A caller with a rather long name", "Second", 1);
  ProcessResult list =
      board_.Nuvarion({"msg", "list", "--board", board_.dir(), "1"});
  ASSERT_EQ(list.exit_code, 0) << list.err;
  const jam::Message first = Stored(1, 0);
  const jam::Message second = Stored(1, 1);
  EXPECT_EQ(list.out,
            "Area 1: Sysop reports (local)\n"
            "     #  Date              From                  To                "
            "    Subject\n"
            "     1  " +
                Date(first.header.date_written, false) +
                "  Nuvarion 2.20ß1       Sysop                 New User\n"
                "     2  " +
                Date(second.header.date_written, false) +
                "  A caller with a rath  Sysop                 Second\n");

  ProcessResult read =
      board_.Nuvarion({"msg", "read", "--board", board_.dir(), "1", "1"});
  ASSERT_EQ(read.exit_code, 0) << read.err;
  EXPECT_EQ(read.out,
            "Area 1: Sysop reports (local), message 1\n"
            "From:    Nuvarion 2.20ß1 (2:280/1)\n"
            "To:      Sysop\n"
            "Subject: New User\n"
            "Date:    " +
                Date(first.header.date_written, true) +
                "\n"
                "Flags:   private local\n"
                "@MSGID: " +
                *first.Find(jam::subfield::kMsgId) +
                "\n"
                "@CHRS: CP437 2\n"
                "@TZUTC: " +
                *first.Find(jam::subfield::kTzUtcInfo) +
                "\n"
                "\n"
                "Nuvarion 2.20ß1\n── done\n");
}

// Messages from the network can hold anything: the sysop's terminal sees
// control bytes as \xNN, never as commands, and UTF-8 texts stay UTF-8.
TEST_F(MsgCommandTest, ForeignTextCannotDriveTheTerminal) {
  jam::Message m;
  m.subfields = {{jam::subfield::kSenderName, "Eve\x1B[2J"},
                 {jam::subfield::kSubject,
                  "Gr\xC3\xBC\xC3\x9F"
                  "e\r\n"},
                 {jam::subfield::kFtsKludge, "CHRS: UTF-8 4"}};
  m.text =
      "Line\r\x1B]0;owned\x07\rbad \xC2\x9B"
      "31m \xFF\r";
  uint32_t n = 0;
  std::string error;
  ASSERT_TRUE(jam::AppendMessage(config_.FindArea(4)->base, m, n, error))
      << error;
  ProcessResult read =
      board_.Nuvarion({"msg", "read", "--board", board_.dir(), "4", "1"});
  ASSERT_EQ(read.exit_code, 0) << read.err;
  EXPECT_NE(read.out.find("From:    Eve\\x1b[2J\n"), std::string::npos)
      << read.out;
  EXPECT_NE(read.out.find("Subject: Grüße\\x0d\\x0a\n"), std::string::npos)
      << read.out;
  EXPECT_NE(
      read.out.find("\nLine\n\\x1b]0;owned\\x07\nbad \\x9b31m \xEF\xBF\xBD\n"),
      std::string::npos)
      << Visible(read.out);
}

// Whose report a "New User" message is shows in the list: from the header
// the board writes, or from the report's first lines in a base written
// before it did.
TEST_F(MsgCommandTest, ListShowsWhoseReportItIs) {
  board_.files().Write("node1/MSGTMP",
                       " \r\n > NewUser information about Ann Caller\r\n\r\n > "
                       "Written by x\r\n");
  board::MessageAreas areas(config_,
                            [](const std::string& l) { ADD_FAILURE() << l; });
  ASSERT_EQ(areas.PostMessage("Nuvarion", "Sysop", "New User", 1, 1,
                              board_.dir() + "node1/"),
            1);
  jam::Message old;
  old.subfields = {{jam::subfield::kSenderName, "Nuvarion"},
                   {jam::subfield::kReceiverName, "Sysop"},
                   {jam::subfield::kSubject, "New User"}};
  old.text = " \r > NewUser information about J\x81rgen\r\r > Written by x\r";
  uint32_t n = 0;
  std::string error;
  ASSERT_TRUE(jam::AppendMessage(config_.FindArea(1)->base, old, n, error))
      << error;
  ProcessResult list =
      board_.Nuvarion({"msg", "list", "--board", board_.dir(), "1"});
  ASSERT_EQ(list.exit_code, 0) << list.err;
  EXPECT_NE(list.out.find("  Sysop                 New User (Ann Caller)\n"),
            std::string::npos)
      << list.out;
  EXPECT_NE(list.out.find("  Sysop                 New User (J\xC3\xBCrgen)\n"),
            std::string::npos)
      << list.out;
}

// A report without the kludge names its caller in its first line that is
// not blank; the listing looks for it in the first 512 bytes of the text,
// wherever in them that line ends, and shows no name for a line that goes
// on past them or is not ended.
TEST_F(MsgCommandTest, ListFindsTheOpeningLineAnywhereInTheFirst512Bytes) {
  const std::string kOpening = " > NewUser information about ";
  const struct {
    std::string text;
    std::string shown;  // after the subject
  } kCases[] = {
      {kOpening + "Ann\r\rmore\r", " (Ann)"},
      {"  \r\r   \r" + kOpening + "Ann\r", " (Ann)"},
      // The line ends at byte 128, 129, and far past the first 128 bytes.
      {kOpening + std::string(98, 'a') + "\rmore",
       " (" + std::string(98, 'a') + ")"},
      {kOpening + std::string(99, 'b') + "\rmore",
       " (" + std::string(99, 'b') + ")"},
      {std::string(200, '\r') + kOpening + "Far Down\r" + std::string(400, 'x'),
       " (Far Down)"},
      // Ends at byte 512 exactly; at 513 it may go on.
      {kOpening + std::string(482, 'c') + "\r",
       " (" + std::string(482, 'c') + ")"},
      {kOpening + std::string(483, 'd') + "\r", ""},
      {kOpening + "Not Ended", ""},
      {std::string(300, ' ') + "\r" + kOpening + std::string(300, 'e') + "\r",
       ""},
      {"Something else\r" + kOpening + "Ann\r", ""},
  };
  const std::string base = config_.FindArea(1)->base;
  for (const auto& c : kCases) {
    jam::Message old;
    old.subfields = {{jam::subfield::kSenderName, "Nuvarion"},
                     {jam::subfield::kReceiverName, "Sysop"},
                     {jam::subfield::kSubject, "New User"}};
    old.text = c.text;
    uint32_t n = 0;
    std::string error;
    ASSERT_TRUE(jam::AppendMessage(base, old, n, error)) << error;
  }
  ProcessResult list =
      board_.Nuvarion({"msg", "list", "--board", board_.dir(), "1"});
  ASSERT_EQ(list.exit_code, 0) << list.err;
  size_t at = list.out.find('\n', list.out.find('\n') + 1) + 1;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    const size_t end = list.out.find('\n', at);
    ASSERT_NE(end, std::string::npos) << list.out;
    const std::string line = list.out.substr(at, end - at);
    EXPECT_EQ(line.substr(line.find("New User") + 8), c.shown) << line;
    at = end + 1;
  }
}

// The character set comes from the first CHRS kludge of each message, which
// need not be its first kludge, and changes from message to message.
TEST_F(MsgCommandTest, ListDecodesEachMessageByItsOwnCharset) {
  const struct {
    std::vector<std::string> kludges;
    std::string sender;
  } kCases[] = {
      {{"CHRS: LATIN-1 2"}, "J\xFCrgen"},
      {{"CHRS: LATIN-1 2"}, "J\xFCrgen"},
      {{"PID: x", "CHRS: UTF-8 4"}, "J\xC3\xBCrgen"},
      {{"CHRS: UTF-8 4"}, "J\xC3\xBCrgen"},
      {{"TID: y", "CHRS: LATIN-1 2", "CHRS: UTF-8 4"}, "J\xFCrgen"},
      {{}, "J\x81rgen"},
      {{"PID: x"}, "J\x81rgen"},
      {{"CHRS: LATIN-1 2"}, "J\xFCrgen"},
  };
  const std::string base = config_.FindArea(4)->base;
  for (const auto& c : kCases) {
    jam::Message m;
    m.subfields = {{jam::subfield::kSenderName, c.sender},
                   {jam::subfield::kReceiverName, "Sysop"},
                   {jam::subfield::kSubject, "Hello"}};
    for (const std::string& k : c.kludges)
      m.subfields.push_back({jam::subfield::kFtsKludge, k});
    uint32_t n = 0;
    std::string error;
    ASSERT_TRUE(jam::AppendMessage(base, m, n, error)) << error;
  }
  ProcessResult list =
      board_.Nuvarion({"msg", "list", "--board", board_.dir(), "4"});
  ASSERT_EQ(list.exit_code, 0) << list.err;
  size_t lines = 0;
  for (size_t at = list.out.find("  J"); at != std::string::npos;
       at = list.out.find("  J", at + 1)) {
    const std::string shown =
        "  J\xC3\xBCrgen" + std::string(16, ' ') + "Sysop";
    EXPECT_EQ(list.out.substr(at, shown.size()), shown)
        << "message " << lines + 1 << "\n"
        << list.out;
    ++lines;
  }
  EXPECT_EQ(lines, std::size(kCases)) << list.out;
}

// Files cut short: list and read say so with exit 1 and still show every
// message that is whole (with a short index, those past its end too).
TEST_F(MsgCommandTest, BaseCutShortIsReportedAndWhatIsWholeShown) {
  for (const char* ext : {".jdx", ".jdt"}) {
    SCOPED_TRACE(ext);
    const std::string base = config_.FindArea(4)->base;
    for (const char* e : {".jhr", ".jdt", ".jdx", ".jlr"})
      ::unlink((base + e).c_str());
    Post("First", "One", 4);
    Post("Second", "Two", 4);
    Post("Third", "Three", 4);
    // The index keeps one record; the text file loses the end of the last
    // text (the three are of one length, tear and origin lines included).
    const off_t text_size =
        static_cast<off_t>(std::filesystem::file_size(base + ".jdt"));
    const off_t size = std::string(ext) == ".jdx" ? 8 : text_size / 3 * 2 + 10;
    ASSERT_EQ(::truncate((base + ext).c_str(), size), 0);
    const std::string damage =
        "nuvarion msg: " + base + ext + " is cut short: ";

    ProcessResult list =
        board_.Nuvarion({"msg", "list", "--board", board_.dir(), "4"});
    EXPECT_EQ(list.exit_code, 1);
    EXPECT_EQ(list.err.rfind(damage, 0), 0u) << list.err;
    for (const char* who :
         {"     1  ", "     2  ", "     3  ", "First", "Second", "Third"})
      EXPECT_NE(list.out.find(who), std::string::npos) << who << "\n"
                                                       << list.out;

    ProcessResult read =
        board_.Nuvarion({"msg", "read", "--board", board_.dir(), "4", "3"});
    EXPECT_EQ(read.exit_code, 1);
    EXPECT_EQ(read.err.rfind(damage, 0), 0u) << read.err;
    EXPECT_NE(read.out.find("From:    Third"), std::string::npos) << read.out;
    if (std::string(ext) == ".jdx") {
      EXPECT_NE(read.out.find("\nNuvarion 2.20ß1\n── done\n"),
                std::string::npos)
          << read.out;
    } else {  // as far as it is there, and said where it ends
      EXPECT_NE(read.out.find("\nNuvarion 2"), std::string::npos) << read.out;
      EXPECT_EQ(read.out.find("done"), std::string::npos) << read.out;
      EXPECT_NE(read.err.find("message 3: its text lies outside the text file"),
                std::string::npos)
          << read.err;
    }
  }
}

TEST_F(MsgCommandTest, Errors) {
  Post("Me", "One", 1);
  const struct {
    std::vector<std::string> args;
    int exit_code;
    std::string err;  // the start of standard error
  } cases[] = {
      {{"msg"},
       2,
       "nuvarion msg: missing command: list or read (see nuvarion msg "
       "--help)\n"},
      {{"msg", "list", "1"},
       2,
       "nuvarion msg list: --board DIR is required (see nuvarion msg list "
       "--help)\n"},
      {{"msg", "read", "--board", board_.dir(), "1"},
       2,
       "nuvarion msg read: NUMBER is missing (see nuvarion msg read --help)\n"},
      {{"msg", "list", "--board", board_.dir(), "x"},
       2,
       "nuvarion msg list: AREA wants an area number, not \"x\" (see nuvarion "
       "msg list --help)\n"},
      {{"msg", "list", "--board", board_.dir() + "nope", "1"},
       2,
       "nuvarion msg: cannot read " + board_.dir() + "nope/board.ini\n"},
      {{"msg", "list", "--board", board_.dir(), "9"},
       2,
       "nuvarion msg: the board has no area 9\n"},
      {{"msg", "read", "--board", board_.dir(), "1", "2"},
       1,
       "nuvarion msg: area 1 has no message 2\n"},
      {{"msg", "read", "--board", board_.dir(), "2", "1"},
       1,
       "nuvarion msg: area 2 has no message 1\n"},
  };
  for (const auto& c : cases) {
    ProcessResult r = board_.Nuvarion(c.args);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.args.back() << r.err;
    EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
  }
  ProcessResult empty =
      board_.Nuvarion({"msg", "list", "--board", board_.dir(), "2"});
  EXPECT_EQ(empty.exit_code, 0);
  EXPECT_EQ(empty.out, "Area 2: Welcome (local)\nNo messages yet.\n");
}

}  // namespace
}  // namespace nuvarion::testing
