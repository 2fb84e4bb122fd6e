// A JAM message base on disk: the four files beside a path without
// extension (.jhr headers, .jdt texts, .jdx index, .jlr last-read records).
//
// Every writer of a base, this board's nodes and other JAM tools alike, takes
// the fcntl write lock on the first byte of .jhr before it changes any file.
// fcntl locks belong to the process and are dropped when the process closes
// ANY descriptor of the file, so a process must not open and close a base's
// .jhr elsewhere while it appends (the board's nodes are single-threaded
// processes). No lock is waited on without end: a writer or reader that
// does not get it by its deadline (the board's LockWaitSeconds) fails with
// a reason naming the .jhr. Every file is
// opened through platform/file.h, so a FIFO or device in place of a base's
// file is refused, never read or waited on.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "board/messages/jam/jam_format.h"
#include "platform/file.h"

namespace nuvarion::board::jam {

// How long a writer waits for the base's lock held by another writer or
// reader, unless told otherwise; past it the append fails (and the board
// keeps the post as bad mail).
inline constexpr std::chrono::milliseconds kAppendLockWait{30000};

struct AppendOptions {
  // Flush the three files to disk before the lock is released. Off only for
  // building large bases in benchmarks.
  bool sync = true;
  std::chrono::milliseconds lock_wait = kAppendLockWait;
  // Polled while the lock is waited for: true calls the wait off (the
  // caller hung up), and the append fails at once.
  std::function<bool()> interrupted;
};

// Appends one message, creating the base complete (all four files, .jlr
// empty) when it does not exist yet, the missing folders included. The
// caller supplies the subfields, the text and the header fields it cares
// about (date written, attributes); the writer fills in the number, the text
// place, the subfield length, the MSGID CRC (from the MSGID subfield) and the
// index CRC (from RECEIVERNAME). Only the tail of each file is touched, so
// the cost does not grow with the base.
// Returns true with the new message's number. On failure returns false with
// a one-line reason, and every file is as it was before the call.
bool AppendMessage(const std::string& base_path, const Message& message,
                   uint32_t& number, std::string& error,
                   const AppendOptions& options = {});

// True when the base exists and carries a JAM header (or is an empty .jhr),
// or when it does not exist yet and its folder can be made or written.
// False with a one-line reason otherwise.
bool CanOpenOrCreate(const std::string& base_path, std::string& error);

// Reads a base under a shared lock on the first byte of .jhr, held from
// Open() until the reader is destroyed, so no writer changes the base
// between the reads.
class BaseReader {
 public:
  enum class Slot { kMessage, kEmpty, kDamaged };

  BaseReader() = default;
  BaseReader(const BaseReader&) = delete;
  BaseReader& operator=(const BaseReader&) = delete;

  // False with a one-line reason when the base cannot be read; a lock
  // another process holds past `wait` gives "BASE is busy: reason".
  bool Open(const std::string& base_path, std::string& error,
            const platform::LockWait& wait = {});

  const FixedHeader& fixed_header() const { return fixed_; }
  // Index positions, deleted and empty ones included.
  size_t size() const { return count_; }
  uint32_t NumberAt(size_t index) const {
    return fixed_.base_msg_num + static_cast<uint32_t>(index);
  }

  // The message at an index position: kEmpty when the index holds no message
  // there, kDamaged (with `error`) when the files disagree.
  Slot Read(size_t index, Message& out, std::string& error) const;

 private:
  platform::File jhr_, jdt_, jdx_;
  FixedHeader fixed_;
  size_t count_ = 0;
};

}  // namespace nuvarion::board::jam
