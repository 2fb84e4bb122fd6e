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
#include <vector>

#include "board/messages/jam/jam_format.h"
#include "board/messages/jam/read_window.h"
#include "platform/file.h"

namespace nuvarion::board::jam {

// How long a writer waits for the base's lock held by another writer or
// reader, unless told otherwise; past it the append fails (and the board
// keeps the post as bad mail).
inline constexpr std::chrono::milliseconds kAppendLockWait =
    platform::kDefaultLockWait;

struct AppendOptions {
  // Flush the three files to disk before the lock is released. Off only for
  // building large bases in benchmarks.
  bool sync = true;
  std::chrono::milliseconds lock_wait = kAppendLockWait;
  // Polled while the lock is waited for: true calls the wait off (the
  // caller hung up), and the append fails at once.
  std::function<bool()> interrupted;
};

// A message's text in blocks, read while the writer holds the base's lock,
// so a text of any length goes to .jdt without being held in memory.
class TextSource {
 public:
  virtual ~TextSource() = default;
  // Up to `size` bytes into `buffer`: the count, 0 at the end of the text,
  // or -1 with a one-line `error`.
  virtual long Read(char* buffer, size_t size, std::string& error) = 0;
};

// Appends one message, creating the base complete (all four files, .jlr
// empty) when it does not exist yet, the missing folders included. The
// caller supplies the subfields, the text and the header fields it cares
// about (date written, attributes); the writer fills in the number, the text
// place, the subfield length, the MSGID CRC (from the MSGID subfield) and the
// index CRC (from RECEIVERNAME). Only the tail of each file is touched, so
// the cost does not grow with the base.
//
// A base whose .jdt or .jdx is shorter than its headers say (a file cut
// short) is damaged: the append refuses it, with a reason that names the
// file and says "is cut short", so nothing is ever written after a damaged
// end. One header past the index with nothing else amiss is what an append
// killed midway leaves, and is no damage: it is never indexed or shown.
//
// Returns true with the new message's number. On failure returns false with
// a one-line reason, and every file is as it was before the call.
bool AppendMessage(const std::string& base_path, const Message& message,
                   uint32_t& number, std::string& error,
                   const AppendOptions& options = {});

// The same with the text taken from `text` in blocks (message.text is not
// used). A failure of the source fails the append like a failed write.
bool AppendMessage(const std::string& base_path, const Message& message,
                   TextSource& text, uint32_t& number, std::string& error,
                   const AppendOptions& options = {});

// True when the base exists and carries a JAM header (or is an empty .jhr),
// or when it does not exist yet and its folder can be made or written.
// False with a one-line reason otherwise.
bool CanOpenOrCreate(const std::string& base_path, std::string& error);

// Reads a base under a shared lock on the first byte of .jhr, held from
// Open() until the reader is destroyed, so no writer changes the base
// between the reads. Index, headers and texts are read forward through
// windows of their own, so reading the messages in order costs a system
// call per window, not per message, and memory does not grow with the base.
class BaseReader {
 public:
  enum class Slot { kMessage, kEmpty, kDamaged };

  BaseReader();
  ~BaseReader();
  BaseReader(const BaseReader&) = delete;
  BaseReader& operator=(const BaseReader&) = delete;

  // False with a one-line reason when the base cannot be read; a lock
  // another process holds past `wait` gives "BASE is busy: reason". A
  // damaged base opens: see damage().
  bool Open(const std::string& base_path, std::string& error,
            const platform::LockWait& wait = {});

  const FixedHeader& fixed_header() const { return fixed_; }

  // "" when the files agree; otherwise one line naming the file that is cut
  // short (as AppendMessage refuses it). What is whole is still read: when
  // the index is short, the headers .jhr holds past its last entry follow
  // the indexed positions, numbered as their headers say.
  const std::string& damage() const { return damage_; }

  // Positions, deleted and empty ones included.
  size_t size() const { return count_ + unindexed_.size(); }
  uint32_t NumberAt(size_t index) const {
    if (index < count_)
      return fixed_.base_msg_num + static_cast<uint32_t>(index);
    return unindexed_[index - count_].number;
  }
  // The position of a message number, or size() when there is none.
  size_t IndexOf(uint32_t number) const;

  // The header and subfields at a position (out.text is emptied): kEmpty
  // when the index holds no message there or it is deleted, kDamaged (with
  // `error`) when they cannot be read where the index points.
  Slot ReadHeader(size_t index, Message& out, std::string& error);
  // The same without copying the subfields: the views stay valid until the
  // next read of this reader.
  Slot ReadHeader(size_t index, MessageHeader& header,
                  std::vector<SubfieldView>& subfields, std::string& error);
  // The same, handing each subfield to take(id, data) as it is decoded
  // (the data stay valid until the next read of this reader): a reader
  // that wants a few subfields picks them in the one pass. On kDamaged some
  // subfields may have been taken already.
  template <typename Take>
  Slot ReadHeader(size_t index, MessageHeader& header, Take&& take,
                  std::string& error) {
    std::string_view bytes;
    const Slot slot = ReadHeaderBytes(index, header, bytes, error);
    if (slot != Slot::kMessage) return slot;
    if (!SplitSubfields(bytes, take)) return SubfieldsDamaged(index, error);
    return slot;
  }
  // True when the text a header names lies within .jdt.
  bool TextIsWhole(const MessageHeader& header) const {
    return static_cast<off_t>(header.text_offset) +
               static_cast<off_t>(header.text_length) <=
           jdt_size_;
  }
  // At most `limit` bytes of the text a header names, up to the end of
  // .jdt. False with `error` when the text runs past that end (`out` then
  // holds the part that is there). A text cut short by `limit` is read by
  // itself, not through the window that serves whole texts: a listing that
  // wants the opening of a few texts reads those bytes only.
  bool ReadText(const MessageHeader& header, std::string& out,
                std::string& error, size_t limit = SIZE_MAX);
  // Header and whole text; kDamaged when either cannot be read.
  Slot Read(size_t index, Message& out, std::string& error);

 private:
  struct Unindexed {
    uint32_t offset;
    uint32_t number;
  };
  // The header at a position and its subfields' bytes, undecoded.
  Slot ReadHeaderBytes(size_t index, MessageHeader& header,
                       std::string_view& subfields, std::string& error);
  Slot SubfieldsDamaged(size_t index, std::string& error) const;

  platform::File jhr_, jdt_, jdx_;
  FixedHeader fixed_;
  off_t jhr_size_ = 0, jdt_size_ = 0;
  size_t count_ = 0;
  std::vector<Unindexed> unindexed_;
  std::string damage_;
  std::vector<SubfieldView> views_;
  ReadWindow index_window_, header_window_, text_window_;
};

}  // namespace nuvarion::board::jam
