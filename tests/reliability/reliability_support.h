// Shared by the fault tests: small edits of a demo board and a look at what
// it kept.
#pragma once

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/messages/jam/jam_base.h"
#include "tests/support/board_fixture.h"
#include "tests/support/demo_answers.h"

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

// Reads every message of a JAM base with the board's own reader. The count
// of messages, or -1 with `problem` when the base cannot be read whole.
inline int ReadWholeBase(const std::string& base, std::string& problem) {
  board::jam::BaseReader reader;
  if (!reader.Open(base, problem)) return -1;
  int messages = 0;
  for (size_t i = 0; i < reader.size(); ++i) {
    board::jam::Message m;
    switch (reader.Read(i, m, problem)) {
      case board::jam::BaseReader::Slot::kMessage:
        ++messages;
        break;
      case board::jam::BaseReader::Slot::kEmpty:
        break;
      case board::jam::BaseReader::Slot::kDamaged:
        return -1;
    }
  }
  return messages;
}

}  // namespace nuvarion::testing
