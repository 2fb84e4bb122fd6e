#include "board/programs/drop_file_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/support/scripted_host.h"

namespace nuvarion::board {
namespace {

// Files shaped as hosts write them: DOOR32.SYS (11 lines), DOOR.SYS (the
// GAP layout), DORINFO1.DEF (13 lines), with the odd ones boards produce.
struct Good {
  const char* what;
  const char* text;
  DropFileKind kind;
  const char* name;  // code page 437
  const char* real_name;
  int node, level, minutes;
  bool ansi, socket;
  int fd;
};

const Good kGood[] = {
    {"DOOR32.SYS, telnet socket, CR LF",
     "2\r\n7\r\n38400\r\nMystic BBS v1.12\r\n14\r\nAnn "
     "Caller\r\nannie\r\n20\r\n45\r\n1\r\n3\r\n",
     DropFileKind::kDoor32Sys, "annie", "Ann Caller", 3, 20, 45, true, true, 7},
    {"DOOR32.SYS, local, LF only, ASCII terminal",
     "0\n0\n0\nSome BBS 1.0\n1\nBob Plain\nBob Plain\n10\n60\n0\n12\n",
     DropFileKind::kDoor32Sys, "Bob Plain", "Bob Plain", 12, 10, 60, false,
     false, -1},
    {"DOOR32.SYS, code page 437 name, no handle, RIP",
     "1\r\n3\r\n19200\r\nHost\r\n2\r\nJ\x94rg "
     "M\x81ller\r\n\r\n30\r\n5\r\n3\r\n1\r\n",
     DropFileKind::kDoor32Sys, "J\x94rg M\x81ller", "J\x94rg M\x81ller", 1, 30,
     5, true, false, -1},
    {"DOOR32.SYS without emulation and node lines",
     "0\r\n0\r\n0\r\nHost\r\n1\r\nCy Short\r\nCy\r\n10\r\n9\r\n",
     DropFileKind::kDoor32Sys, "Cy", "Cy Short", 0, 10, 9, false, false, -1},
    {"DOOR.SYS of 31 lines, ANSI, blanks around fields",
     "COM0:\r\n115200\r\n8\r\n 2 \r\n115200\r\nY\r\nN\r\nY\r\nY\r\nDee Door "
     "\r\nSpringfield\r\n"
     "555-0100\r\n555-0199\r\nsecret\r\n50\r\n7\r\n05/17/"
     "26\r\n2700\r\n45\r\nGR\r\n24\r\nN\r\n"
     "1\r\n1\r\n12/31/26\r\n9\r\nZ\r\n0\r\n0\r\n0\r\n0\r\n",
     DropFileKind::kDoorSys, "Dee Door", "Dee Door", 2, 50, 45, true, false,
     -1},
    {"DOOR.SYS cut after line 20, LF, no graphics, serial port",
     "COM1:\n2400\n8\n4\n2400\nY\nN\nY\nY\nEd "
     "Short\nTown\n\n\n\n5\n1\n01/01/26\n600\n10\nng\n",
     DropFileKind::kDoorSys, "Ed Short", "Ed Short", 4, 5, 10, false, false,
     -1},
    {"DOOR.SYS of a later host, 52 lines, Ctrl-Z at the end",
     "COM0:\r\n0\r\n8\r\n1\r\n0\r\nY\r\nN\r\nY\r\nY\r\nFay \x8E"
     "ber\r\nX\r\n\r\n\r\n\r\n99\r\n1\r\n"
     "01/01/26\r\n60\r\n1\r\n7E\r\n25\r\nY\r\n1\r\n1\r\n01/01/"
     "99\r\n1\r\nZ\r\n0\r\n0\r\n0\r\n0\r\n"
     "01/01/80\r\n/bbs/\r\n/bbs/"
     "\r\nSysop\r\nfay\r\n00:00\r\nY\r\nN\r\nY\r\n7\r\n0\r\n01/01/26\r\n"
     "00:00\r\n00:00\r\n0\r\n0\r\n0\r\n0\r\nComment\r\n0\r\n0\r\n\x1A",
     DropFileKind::kDoorSys,
     "Fay \x8E"
     "ber",
     "Fay \x8E"
     "ber",
     1, 99, 1, false, false, -1},
    {"DORINFO1.DEF, upper-case name, CR LF, fossil flag",
     "THE BOARD\r\nALEX\r\nSYSOP\r\nCOM0\r\n0 "
     "BAUD,N,8,1\r\n0\r\nGUS\r\nGRAHAM\r\nTOWN\r\n1\r\n25\r\n"
     "50\r\n-1\r\n",
     DropFileKind::kDorinfo, "GUS GRAHAM", "GUS GRAHAM", 0, 25, 50, true, false,
     -1},
    {"DORINFO1.DEF of 12 lines, LF, one-word name, no last line end",
     "Board\nAlex\nSysop\nCOM2\n9600 "
     "BAUD,N,8,1\n0\nH\x84nsel\n\nTown\n0\n10\n15",
     DropFileKind::kDorinfo, "H\x84nsel", "H\x84nsel", 0, 10, 15, false, false,
     -1},
};

TEST(DropFileReader, ReadsEachFormatAsHostsWriteIt) {
  for (const Good& g : kGood) {
    SCOPED_TRACE(g.what);
    DoorCaller c;
    std::string error;
    ASSERT_TRUE(ParseDropFile(g.text, c, error)) << error;
    EXPECT_EQ(c.kind, g.kind);
    EXPECT_EQ(c.name, g.name);
    EXPECT_EQ(c.real_name, g.real_name);
    EXPECT_EQ(c.node, g.node);
    EXPECT_EQ(c.level, g.level);
    EXPECT_EQ(c.minutes_left, g.minutes);
    EXPECT_EQ(c.ansi, g.ansi);
    EXPECT_EQ(c.telnet_socket, g.socket);
    EXPECT_EQ(c.socket_fd, g.fd);
  }
}

// Near misses, each with the line the sysop has to look at.
TEST(DropFileReader, NamesTheWrongLine) {
  const struct {
    const char* text;
    const char* error;
  } kBad[] = {
      {"", "the drop file is empty"},
      {"Just some text\r\nnothing else\r\n",
       "not a DOOR32.SYS, DOOR.SYS or DORINFO1.DEF: line 1 is \"Just some "
       "text\", neither a "
       "comm type (DOOR32.SYS) nor a comm port (DOOR.SYS), and line 4 is no "
       "comm port "
       "(DORINFO1.DEF)"},
      {"3\r\n0\r\n0\r\nHost\r\n1\r\nAnn\r\nAnn\r\n10\r\n5\r\n1\r\n1\r\n",
       "DOOR32.SYS line 1 (comm type): \"3\" is not a number from 0 to 2"},
      {"2\r\nsock\r\n0\r\nHost\r\n1\r\nAnn\r\nAnn\r\n10\r\n5\r\n1\r\n1\r\n",
       "DOOR32.SYS line 2 (socket handle): \"sock\" is not a number from 0 to "
       "1048576"},
      {"0\r\n0\r\n0\r\nHost\r\n1\r\nAnn\r\nAnn\r\n10\r\n5\r\n1\r\nNode1\r\n",
       "DOOR32.SYS line 11 (node): \"Node1\" is not a number from 1 to 999"},
      {"0\r\n0\r\n0\r\nHost\r\n1\r\nAnn\r\nAnn\r\n10\r\n",
       "DOOR32.SYS line 9 (minutes left) is missing (the file has 8 lines)"},
      {"0\r\n0\r\n0\r\nHost\r\n1\r\nAnn\r\nA\x1b[2Jnn\r\n10\r\n5\r\n1\r\n1\r\n",
       "DOOR32.SYS line 7 (handle): \"A\\x1B[2Jnn\" holds a control character"},
      {"0\r\n0\r\n0\r\nHost\r\n1\r\n\r\n\r\n10\r\n5\r\n1\r\n1\r\n",
       "DOOR32.SYS line 7 (handle) is empty, and so is the real name"},
      {"0\r\n0\r\n0\r\nHost\r\n1\r\nAnn\r\nAnn\r\n10\r\n5\r\n5\r\n1\r\n",
       "DOOR32.SYS line 10 (emulation): \"5\" is not a number from 0 to 4"},
      {"COM0:\r\n0\r\n8\r\nx\r\n",
       "DOOR.SYS line 4 (node): \"x\" is not a number from 1 to 999"},
      {"COM0:\n0\n8\n1\n0\nY\nN\nY\nY\nAnn\nX\n\n\n\n10\n1\n01/01/26\n60\n1\n",
       "DOOR.SYS line 20 (graphics) is missing (the file has 19 lines)"},
      {"COM0:\n0\n8\n1\n0\nY\nN\nY\nY\nAnn\nX\n\n\n\n10\n1\n01/01/"
       "26\n60\n1\nYES\n",
       "DOOR.SYS line 20 (graphics): \"YES\" is not GR, NG, 7E or RIP"},
      {"COM0:\n0\n8\n1\n0\nY\nN\nY\nY\nA very long name of a caller, far too "
       "long\n",
       "DOOR.SYS line 10 (the caller's name): \"A very long name of a caller, "
       "far too long\" "
       "is longer than 35 characters"},
      {"Board\nA\nS\nCOM0\n0 BAUD,N,8,1\n0\nAnn\nCaller\nTown\n1\nten\n15\n",
       "DORINFO1.DEF line 11 (security level): \"ten\" is not a number from 0 "
       "to 32767"},
      {"Board\nA\nS\nCOM0\n0 BAUD,N,8,1\n0\nAnn\nCaller\nTown\n1\n10\n",
       "DORINFO1.DEF line 12 (minutes left) is missing (the file has 11 "
       "lines)"},
  };
  for (const auto& b : kBad) {
    SCOPED_TRACE(b.text);
    DoorCaller c;
    std::string error;
    EXPECT_FALSE(ParseDropFile(b.text, c, error));
    EXPECT_EQ(error, b.error);
  }
}

TEST(DropFileReader, RefusesWhatIsNoFile) {
  testing::TempDir dir;
  DoorCaller c;
  std::string error;
  EXPECT_FALSE(ReadDropFile(dir.path() + "door32.sys", c, error));
  EXPECT_EQ(error, "cannot open " + dir.path() +
                       "door32.sys: No such file or directory");
  ASSERT_EQ(::mkfifo((dir.path() + "fifo").c_str(), 0600), 0);
  EXPECT_FALSE(
      ReadDropFile(dir.path() + "fifo", c, error));  // never waits on it
  EXPECT_NE(error.find("FIFO"), std::string::npos) << error;
  ASSERT_EQ(::symlink("/dev/zero", (dir.path() + "zero").c_str()), 0);
  EXPECT_FALSE(ReadDropFile(dir.path() + "zero", c, error));
  dir.Write("big", std::string(70000, '0'));
  EXPECT_FALSE(ReadDropFile(dir.path() + "big", c, error));
  EXPECT_NE(error.find("larger than 64 KiB"), std::string::npos) << error;
  dir.Write("DOOR.BAD", "COM0:\n0\n8\nnode\n");
  EXPECT_FALSE(ReadDropFile(dir.path() + "DOOR.BAD", c, error));
  EXPECT_EQ(error, "drop file " + dir.path() +
                       "DOOR.BAD: DOOR.SYS line 4 (node): \"node\" is not a "
                       "number from 1 to 999");
}

}  // namespace
}  // namespace nuvarion::board
