// Configuration files a sysop (or a broken disk) got wrong: binary garbage,
// endless lines, a language entry naming a folder, a template of a million
// tildes, host files cut short at every length. Always a clear log line or
// error, never a crash, and the caller's answers are never lost.
#include <gtest/gtest.h>

#include <random>

#include "tests/reliability/reliability_support.h"

namespace nuvarion::testing {
namespace {

std::string Garbage(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::string out(size, '\0');
  for (char& c : out) c = static_cast<char>(random());
  return out;
}

TEST(HostileConfig, GarbageAndEndlessLinesInNuvarionIni) {
  const std::string endless(4 << 20, 'q');
  const struct {
    const char* name;
    std::string ini;
    const char* log_says;
  } cases[] = {
      {"garbage", Garbage(256 << 10, 1),
       "NUVARION: No MSGAREA in NUVARION.INI\n"},
      {"endless line", "question1=" + endless + "\r\n",
       "NUVARION: No MSGAREA in NUVARION.INI\n"},
      // Garbage around real keys: the keys still count, the values are cut
      // to what each key holds.
      {"keys among garbage",
       Garbage(4096, 2) +
           "\r\nMSGAREA=1\r\nMSGTO=Alex Sysop\r\nMSGTYPE=E\r\nquestion1=" +
           endless + "\r\n" + Garbage(4096, 3),
       "board: session of Ann Caller ended\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestBoard board;
    board.files().Write("NUVARION.INI", c.ini);
    ProcessResult r = board.Run("Ann Caller", "Ann\n\n\n\n\n\n\n\n\nn\n\n\n");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(board.Log().find(c.log_says), std::string::npos)
        << board.Log().substr(0, 2000);
    // A question is at most 46 characters, however long its line.
    EXPECT_EQ(r.out.find(std::string(47, 'q')), std::string::npos);
  }
}

TEST(HostileConfig, GarbageAndEndlessLinesInBoardIni) {
  const struct {
    const char* name;
    std::string ini;
  } cases[] = {
      {"garbage", Garbage(256 << 10, 4)},
      {"endless sysop name", std::string("[Board]\nSysopName=")
                                 .append(4 << 20, 's')
                                 .append("\nNodes=")
                                 .append(5000, '9')
                                 .append("\n")},
      {"endless section",
       std::string("[").append(1 << 20, 'A').append("\nNodes=2\n")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestBoard board;
    board.files().Write("board.ini", c.ini);
    ProcessResult r = board.Run("Ann Caller", DemoAnswers());
    // Either the board starts, or it says in one line why not.
    if (r.exit_code == 2) {
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1)
          << r.err.substr(0, 300);
      EXPECT_LT(r.err.size(), 1000u);
    } else {
      EXPECT_EQ(r.exit_code, 0) << r.err.substr(0, 300);
    }
  }
}

TEST(HostileConfig, LanguageEntryNamingAFolderFallsBackToTheDefault) {
  TestBoard board;
  ASSERT_EQ(::mkdir((board.dir() + "NUVDIR.INI").c_str(), 0755), 0);
  SetIniKey(board, "NUVARION.INI", "Deutsch", "..\\NUVDIR");
  ProcessResult r = board.Run("Dora", DemoAnswers(), {"--language", "Deutsch"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(
      board.Log().find("NUVARION: Language-file for Deutsch does not exist"),
      std::string::npos)
      << board.Log();
  EXPECT_NE(board.Log().find("board: session of Dora ended\n"),
            std::string::npos);
}

TEST(HostileConfig, TemplateOfAMillionTildes) {
  TestBoard board;
  board.files().Write("text/WELCOME.TXT", std::string(1000000, '~') + "~N");
  ProcessResult r = board.Run("Ann Caller", DemoAnswers());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  board::jam::BaseReader reader;
  std::string problem;
  ASSERT_TRUE(reader.Open(board.dir() + "msgbase/welcome", problem)) << problem;
  board::jam::Message m;
  ASSERT_EQ(reader.Read(0, m, problem), board::jam::BaseReader::Slot::kMessage)
      << problem;
  // Each pair is one tilde; the last pair is the caller's name.
  EXPECT_EQ(m.text, std::string(500000, '~') + "Ann Caller");
}

// LIMITS.PRO and AKA.PRO cut at every length up to a whole record and a bit.
TEST(HostileConfig, HostFilesCutShortAtEveryLength) {
  TestBoard board;
  SetIniKey(board, "NUVARION.INI", "MSGTYPE", "N");
  SetIniKey(board, "NUVARION.INI", "MSGAREA", "3");
  const std::string limits = board.files().Read("LIMITS.PRO");
  const std::string aka = board.files().Read("AKA.PRO");
  for (size_t length = 0; length <= limits.size(); ++length) {
    SCOPED_TRACE("LIMITS.PRO of " + std::to_string(length) + " bytes");
    board.files().Write("LIMITS.PRO", limits.substr(0, length));
    board.files().Write("AKA.PRO", aka.substr(0, length));
    ::unlink((board.dir() + "system.log").c_str());
    ProcessResult r =
        board.Run("Caller " + std::to_string(length), DemoAnswers());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string log = board.Log();
    ASSERT_NE(log.find("board: session of Caller " + std::to_string(length) +
                       " ended\n"),
              std::string::npos)
        << log;
    if (length < 8) {
      // No address: the report cannot go as netmail, and its answers are
      // kept for the sysop.
      EXPECT_NE(r.out.find("Error opening/reading AKA.PRO"), std::string::npos);
      EXPECT_NE(log.find("reached no report; the board's own copy is kept in"),
                std::string::npos)
          << log;
    } else {
      EXPECT_NE(log.find("NUVARION: Writing message to 2:280/1.0\n"),
                std::string::npos)
          << log;
    }
  }
  EXPECT_NE(BadMail(board).find("Where did you hear of this board? : A friend"),
            std::string::npos);
}

}  // namespace
}  // namespace nuvarion::testing
