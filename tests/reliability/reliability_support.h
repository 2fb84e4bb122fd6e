// Shared by the fault tests: small edits of a demo board and a look at what
// it kept, its message bases read by the board and by a real JAM reader.
#pragma once

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/messages/jam/jam_base.h"
#include "tests/support/board_fixture.h"
#include "tests/support/demo_answers.h"
#include "tests/support/peers.h"

namespace nuvarion::testing {

// Sets `key=value` in an INI file of the board (value nullptr: removes the
// key), keeping its CR LF line ends.
inline void SetIniKey(const TestBoard& board, const std::string& file,
                      const std::string& key, const char* value) {
  std::string ini = board.files().Read(file);
  const std::string start = "\r\n" + key + "=";
  size_t at = ini.find(start);
  if (at != std::string::npos) {
    const size_t end = ini.find("\r\n", at + 2);
    ini.erase(at, end - at);
  }
  if (value != nullptr) ini += key + "=" + value + "\r\n";
  board.files().Write(file, ini);
}

// The names of the files in a folder of the board, sorted.
inline std::vector<std::string> FilesIn(const TestBoard& board,
                                        const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir((board.dir() + folder).c_str())) {
    while (dirent* e = ::readdir(d)) {
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    }
    ::closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Everything in the bad-mail folder, one file after the other.
inline std::string BadMail(const TestBoard& board) {
  std::string all;
  for (const std::string& name : FilesIn(board, "badmail"))
    all += board.files().Read("badmail/" + name);
  return all;
}

// A companion module: a shell script in the board's PEX folder.
inline void WriteModule(const TestBoard& board, const std::string& name,
                        const std::string& script) {
  board.files().Write("pex/" + name, "#!/bin/sh\n" + script + "\n");
  ::chmod((board.dir() + "pex/" + name).c_str(), 0755);
}

inline std::string UserShow(const TestBoard& board, const std::string& name) {
  return board.Nuvarion({"user", "show", "--board", board.dir(), name}).out;
}

// "NUMBER FROM SUBJECT TEXT", the three texts in hex ("-" when empty): how
// tests/interop/list_jam.js lists a message.
inline std::string ListedMessage(const board::jam::Message& m) {
  auto hex = [](const std::string* s) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    if (s != nullptr) {
      for (const char c : *s) {
        out += kDigits[static_cast<uint8_t>(c) >> 4];
        out += kDigits[static_cast<uint8_t>(c) & 15];
      }
    }
    return out.empty() ? std::string("-") : out;
  };
  return std::to_string(m.header.message_number) + " " +
         hex(m.Find(board::jam::subfield::kSenderName)) + " " +
         hex(m.Find(board::jam::subfield::kSubject)) + " " + hex(&m.text) +
         "\n";
}

// The node and fidonet-jam to check bases with, looked for once; "" when
// missing (then the check is skipped, or under CI=true fails the test).
inline const std::string& JamPeer() {
  static const std::string module = FidonetJamModule();
  return module;
}

// Reads every message of a JAM base with the board's own reader and then
// with the npm package fidonet-jam (a reader written apart from the board,
// so a fault the board's writer and reader share cannot hide): both must
// read the same messages whole. The count of messages, or -1 with
// `problem` when the base cannot be read whole or the two readers differ.
inline int ReadWholeBase(const std::string& base, std::string& problem) {
  board::jam::BaseReader reader;
  if (!reader.Open(base, problem)) return -1;
  int messages = 0;
  std::string listed;
  for (size_t i = 0; i < reader.size(); ++i) {
    board::jam::Message m;
    switch (reader.Read(i, m, problem)) {
      case board::jam::BaseReader::Slot::kMessage:
        ++messages;
        listed += ListedMessage(m);
        break;
      case board::jam::BaseReader::Slot::kEmpty:
        break;
      case board::jam::BaseReader::Slot::kDamaged:
        return -1;
    }
  }
  if (JamPeer().empty()) {
    if (UnderCi())
      ADD_FAILURE() << "missing peer: node or fidonet-jam (npm ci in "
                       "tests/interop) to read "
                    << base;
    return messages;
  }
  const ProcessResult peer = RunProcess(
      {"/usr/bin/env", "node",
       std::string(NUVARION_SOURCE_DIR) + "/tests/interop/list_jam.js", base},
      "");
  if (peer.exit_code != 0) {
    problem = "fidonet-jam cannot read " + base + ": " + peer.err;
    return -1;
  }
  if (peer.out != listed) {
    problem = "fidonet-jam reads " + base + " otherwise:\n" + peer.out +
              "the board's reader:\n" + listed;
    return -1;
  }
  return messages;
}

}  // namespace nuvarion::testing
