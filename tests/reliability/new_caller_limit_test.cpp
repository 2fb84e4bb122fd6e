// NewCallersPerHour with real sessions: new callers from one address, all at
// once and one after the other, the address given the way sshd gives it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/reliability/reliability_support.h"
#include "tests/support/live_caller.h"

namespace nuvarion::testing {
namespace {

std::vector<std::string> From(const std::string& address) {
  return {"SSH_CONNECTION=" + address + " 50000 192.0.2.1 22"};
}

// A new caller's logon lines: name, yes, password twice, the board's own
// language; the line then drops before the first question.
std::string SignUp(const std::string& name) {
  return name + "\ny\nsecret12\nsecret12\n\n";
}

// Sets a key of board.ini's [Board] section, in place of the demo's line
// of that key when it has one.
void SetBoardKey(const TestBoard& board, const std::string& key,
                 const std::string& value) {
  std::string ini = board.files().Read("board.ini");
  if (const size_t there = ini.find("\n" + key + " = ");
      there != std::string::npos)
    ini.erase(there + 1, ini.find('\n', there + 1) - there);
  const size_t at = ini.find("[Board]");
  ASSERT_NE(at, std::string::npos);
  ini.insert(ini.find('\n', at) + 1, key + " = " + value + "\r\n");
  board.files().Write("board.ini", ini);
}

int Callers(const TestBoard& board) {
  const ProcessResult list = board.Nuvarion(
      {"user", "list", "--board", board.dir(), "--format", "jsonl"});
  EXPECT_EQ(list.exit_code, 0) << list.err;
  int lines = 0;
  for (char c : list.out) lines += c == '\n';
  return lines;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos;
       at = text.find(part, at + 1))
    ++n;
  return n;
}

// Thirty callers from one address, each at the name prompt when all type
// their sign-up at once: the limit (3) makes three accounts, not thirty.
TEST(NewCallerLimit, ThirtyCallersAtOnceFromOneAddressMakeAtMostTheLimit) {
  TestBoard board;
  SetBoardKey(board, "Nodes", "30");
  std::vector<std::unique_ptr<LiveCaller>> callers;
  for (int i = 0; i < 30; ++i) {
    callers.push_back(std::make_unique<LiveCaller>(
        board,
        std::vector<std::string>{"--logon", "--node", std::to_string(i + 1)},
        From("198.51.100.23")));
  }
  for (size_t i = 0; i < callers.size(); ++i)
    ASSERT_TRUE(callers[i]->WaitAtPrompt()) << "caller " << i + 1 << "\n"
                                            << board.Log();
  for (int i = 0; i < 30; ++i)
    callers[static_cast<size_t>(i)]->Type(
        SignUp("Mallory " + std::to_string(i + 1)));
  for (auto& caller : callers) EXPECT_EQ(caller->HangUpAndWait(), 0);
  EXPECT_EQ(Callers(board), 3);
  const std::string log = board.Log();
  EXPECT_EQ(Count(log, "board: new caller Mallory "), 30u) << log;
  EXPECT_EQ(Count(log,
                  "new callers from there in the last hour "
                  "(NewCallersPerHour 3)"),
            27u)
      << log;
}

// New accounts that log on again from elsewhere do not free their first
// address: it counts the sign-ups made there, whatever those callers did
// next.
TEST(NewCallerLimit, CallsFromAnotherAddressDoNotFreeTheFirst) {
  TestBoard board;
  SetBoardKey(board, "NewCallersPerHour", "2");
  auto call = [&](const std::string& address, const std::string& typed) {
    LiveCaller caller(board, {"--logon"}, From(address));
    caller.Type(typed);
    return caller.HangUpAndWait();
  };
  ASSERT_EQ(call("198.51.100.23", SignUp("Mallory One")), 0);
  ASSERT_EQ(call("198.51.100.23", SignUp("Mallory Two")), 0);
  ASSERT_EQ(Callers(board), 2);
  for (const char* name : {"Mallory One", "Mallory Two"})
    ASSERT_EQ(call("203.0.113.80", std::string(name) + "\nsecret12\n"), 0);
  ASSERT_NE(
      UserShow(board, "Mallory One").find("Address          203.0.113.80"),
      std::string::npos)
      << UserShow(board, "Mallory One");
  EXPECT_EQ(call("198.51.100.23", SignUp("Mallory Three")), 0);
  EXPECT_EQ(Callers(board), 2);
  EXPECT_NE(board.Log().find("new caller Mallory Three from 198.51.100.23 "
                             "turned away: 2 new callers from there"),
            std::string::npos)
      << board.Log();
}

}  // namespace
}  // namespace nuvarion::testing
