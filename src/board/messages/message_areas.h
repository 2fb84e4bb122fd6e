// The board's message areas: each [Area N] of board.ini is a JAM base that
// FidoNet tools read (see board/messages/jam/). Posts take their body from
// MSGTMP in the node's work folder, a DOS text file.
//
// A post that fails returns -1, writes one log line saying why, and keeps the
// body in the bad-mail folder (named in that line), so nothing is lost. A
// lock (the base's .jhr, msgid.dat) is waited for LockWaitSeconds at most;
// past it the post fails with a line that names the locked file.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "board/config/board_config.h"
#include "board/messages/jam/jam_base.h"
#include "host/records.h"

namespace nuvarion::board {

// The kludge (an FTSKLUDGE subfield) the board adds to a new-user report:
// whose report it is, the name of the report's own line " > NewUser
// information about <name>", so a listing need not read the text.
inline constexpr std::string_view kAboutKludge = "NUVARION-ABOUT: ";

// The name of a new-user report's line " > NewUser information about
// <name>", the first line of `text` (JAM's CR line ends) that is not blank;
// "" when the text does not begin so.
std::string ReportAbout(std::string_view text);

// The name a message's NUVARION-ABOUT kludge holds (a view into its
// subfields); none for messages without one (not reports, or written
// before the board added it).
std::optional<std::string_view> AboutKludge(
    const std::vector<jam::SubfieldView>& subfields);

class MessageAreas {
 public:
  MessageAreas(const BoardConfig& config,
               std::function<void(const std::string&)> log);

  // Nonzero exactly for configured areas whose base can be opened or
  // created; a configured area whose base cannot is logged.
  int Find(int area);

  // A message in a local or echo area; flag 1 makes it private. The result
  // is the new message's number, or -1.
  long PostMessage(std::string_view from, std::string_view to,
                   std::string_view subject, int area, int flag,
                   const std::string& work_dir);

  // Netmail to `dest`, stored in a net area. The result is the new
  // message's number, or -1.
  long PostNetmail(std::string_view from, std::string_view to,
                   std::string_view subject, int area,
                   const host::NetAddress& dest, const std::string& work_dir);

  // How many failed posts were kept in the bad-mail folder.
  int kept() const { return kept_; }

  // Benchmarks build large bases without flushing every post.
  void set_append_options(const jam::AppendOptions& o);

  // Polled while a lock is waited for: true calls the wait off, and the
  // post fails at once (kept in bad mail as any failed post).
  void set_wait_interrupted(std::function<bool()> interrupted);

 private:
  struct Draft;
  long Post(const Draft& draft);
  // Stores the message, its text from `text` (`head` is how it begins);
  // -1 with `reason` on failure.
  long Store(const Draft& draft, jam::TextSource& text, std::string_view head,
             std::string& reason);

  const BoardConfig& config_;
  std::function<void(const std::string&)> log_;
  jam::AppendOptions append_options_;
  int kept_ = 0;
};

}  // namespace nuvarion::board
