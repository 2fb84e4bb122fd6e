// Callers who type what no questionnaire expects: control bytes, terminal
// escape sequences, telnet commands, NUL, broken UTF-8, endless lines and
// printf conversions. Each is stored literally or refused, never acted on,
// and no escape sequence reaches the sysop's message.
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/reliability/reliability_support.h"

namespace nuvarion::testing {
namespace {

// One hostile answer for each of the nine demo questions, in order; `line`
// is the line end the transport uses.
std::string HostileAnswers(const std::string& line) {
  const std::string answers[] = {
      "Ann\x1b[2J\x1b[31m Caller\x1b[0m",  // clear screen, colours
      std::string("Main\0Street\x01\x02\x07\x08\x0c\x7f 1", 19),  // NUL, codes
      "12345 \xc0\xaf\xed\xa0\x80\xfe Town\xe2\x82",  // broken UTF-8
      std::string(1 << 20, 'x'),                      // a megabyte
      "usa\x1b]0;owned\x07\x1bP$q\x1b\\",             // OSC and DCS
      "\xff\xfb\x01\xff\xfd\x03"
      "555 \xff\xff"
      "0100",  // telnet commands
      "19%n",
      "%n%s%x%p%08x%%",
      "~N~S %s\x1b[6n",  // a cursor report request
  };
  std::string all;
  for (const std::string& a : answers) all += a + line;
  return all;
}

struct Transport {
  const char* name;
  std::vector<std::string> flags;
  std::string input;
};

std::vector<board::jam::Message> ReadMessages(const std::string& base) {
  std::vector<board::jam::Message> out;
  board::jam::BaseReader reader;
  std::string problem;
  if (!reader.Open(base, problem)) return out;
  for (size_t i = 0; i < reader.size(); ++i) {
    board::jam::Message m;
    if (reader.Read(i, m, problem) == board::jam::BaseReader::Slot::kMessage)
      out.push_back(m);
  }
  return out;
}

bool HasControlBytes(const std::string& text, const std::string& allowed) {
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if ((b < 0x20 || b == 0x7F) && allowed.find(c) == std::string::npos)
      return true;
  }
  return false;
}

TEST(HostileCaller, AnswersAreStoredLiterallyOrRefusedNeverActedOn) {
  const Transport transports[] = {
      {"line", {"--raw"}, HostileAnswers("\n") + "n\n"},
      // Enter is CR on a telnet line; yes/no are single keys. A pipe sends
      // no cursor reports: the code page is given.
      {"telnet", {"--telnet", "--utf8"}, HostileAnswers("\r\n") + "n"},
  };
  for (const Transport& t : transports) {
    SCOPED_TRACE(t.name);
    TestBoard board;
    // No downloads: sz would take the rest of the line for itself.
    SetIniKey(board, "NUVARION.INI", "RULESFILE", nullptr);
    SetIniKey(board, "NUVARION.INI", "INFOFILE", nullptr);
    // Nor DIALCHEK: this caller's input has ended by then, and a line that
    // ends while a program runs is a caller who hung up.
    ::unlink((board.dir() + "pex/DIALCHEK.PEX").c_str());
    std::vector<std::string> args = {"run",    "--board", board.dir(),
                                     "--user", "Mallory", "--fast"};
    args.insert(args.end(), t.flags.begin(), t.flags.end());
    ProcessResult r = board.Nuvarion(args, t.input);
    ASSERT_EQ(r.exit_code, 0) << r.err;

    const std::vector<board::jam::Message> reports =
        ReadMessages(board.dir() + "msgbase/sysop");
    ASSERT_EQ(reports.size(), 1u) << board.Log();
    const std::string& text = reports[0].text;
    EXPECT_FALSE(HasControlBytes(text, "\r")) << Visible(text);
    // Conversions and template codes are text like any other.
    EXPECT_NE(text.find(": %n%s%x%p%08x%%"), std::string::npos)
        << Visible(text);
    EXPECT_NE(text.find(": ~N~S %s "), std::string::npos) << Visible(text);
    EXPECT_NE(text.find(": 19 "), std::string::npos) << Visible(text);
    EXPECT_NE(text.find(": 12345 "), std::string::npos) << Visible(text);
    // The endless line is cut at the field's 25 characters.
    EXPECT_NE(text.find(": X" + std::string(24, 'x') + "\r"),
              std::string::npos);
    EXPECT_EQ(text.find(std::string(26, 'x')), std::string::npos);
    // The escape sequences' own letters may stay; their effect never does.
    EXPECT_EQ(text.find("[2J"), std::string::npos) << Visible(text);
    EXPECT_EQ(text.find("[31m"), std::string::npos) << Visible(text);

    const std::string show = UserShow(board, "Mallory");
    EXPECT_FALSE(HasControlBytes(show, "\n")) << Visible(show);
    EXPECT_NE(show.find("Level            20\n"), std::string::npos) << show;
    EXPECT_FALSE(HasControlBytes(board.Log(), "\n")) << Visible(board.Log());
  }
}

}  // namespace
}  // namespace nuvarion::testing
