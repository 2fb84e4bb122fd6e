// A JAM base held under the exclusive lock on the first byte of .jhr for a
// batch of work, as a scanner and a tosser need it: the scanner reads the
// messages it exports and marks them SENT, the tosser appends a packet's
// worth of messages. Everything is read through windows and written in
// blocks, so a batch costs a few system calls per 64 KiB, not per message,
// and nothing reaches the files before Commit(): a batch not committed
// leaves the base as it was.
//
// The lock belongs to the process (fcntl), so while a LockedBase is open
// the process must not open and close the same base elsewhere.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/messages/jam/jam_format.h"
#include "board/messages/jam/read_window.h"
#include "platform/file.h"

namespace nuvarion::board::jam {

class LockedBase {
 public:
  enum class Slot { kMessage, kEmpty, kDamaged };

  LockedBase();
  // Without Commit(): the files are cut back to their old ends (a base it
  // made is left empty, with its fixed header).
  ~LockedBase();
  LockedBase(const LockedBase&) = delete;
  LockedBase& operator=(const LockedBase&) = delete;

  // Locks the base, waiting at most `wait`. With `create`, a missing base is
  // made (all four files, its folders too); without, a missing base is an
  // error. False with a one-line reason naming the base's file.
  bool Open(const std::string& base_path, bool create,
            const platform::LockWait& wait, std::string& error);

  // Index positions, deleted and empty ones included (not what is appended).
  size_t size() const { return count_; }
  const FixedHeader& fixed_header() const { return fixed_; }

  // The header, subfields and text at a position. The views stay valid until
  // the next Read.
  Slot Read(size_t index, MessageHeader& header,
            std::vector<SubfieldView>& subfields, std::string_view& text,
            std::string& error);

  // Sets SENT and DateProcessed of the message last read at `index`, on
  // Commit().
  void MarkSent(size_t index, uint32_t date_processed);

  // Appends a message (the writer fills in the number, the text's place,
  // the subfield length and the MSGID, REPLY and index CRCs). The number it
  // will have, or false when the base would pass JAM's 32-bit offsets.
  bool Append(const Message& message, uint32_t& number, std::string& error);
  // The same with the text from `text` (message.text is not used).
  bool Append(const Message& message, std::string_view text, uint32_t& number,
              std::string& error);

  // Writes everything out (with `sync`, flushed to disk) and releases the
  // lock. False with a reason; the base is then as it was.
  bool Commit(bool sync, std::string& error);

 private:
  struct Patch {
    uint32_t header_offset;
    uint32_t attribute;
    uint32_t date_processed;
  };
  bool FlushAppends(std::string& error);
  bool ApplyPatches(std::string& error);
  void Undo();

  std::string base_;
  platform::File jhr_, jdt_, jdx_;
  FixedHeader fixed_, old_fixed_;
  bool new_base_ = false, committed_ = false;
  size_t count_ = 0;
  off_t jhr_size_ = 0, jdt_size_ = 0, jdx_size_ = 0;  // as found
  off_t jhr_end_ = 0, jdt_end_ = 0, jdx_end_ = 0;     // with what is appended
  std::string jhr_buf_, jdt_buf_, jdx_buf_;  // appended, not yet written
  off_t jhr_buf_at_ = 0, jdt_buf_at_ = 0, jdx_buf_at_ = 0;
  uint32_t appended_ = 0;
  bool touched_ = false;  // anything written to the files yet
  std::vector<Patch> patches_;
  // The header offset and attribute of the message last read.
  uint32_t last_offset_ = 0, last_attribute_ = 0;
  ReadWindow index_window_, header_window_, text_window_;
};

}  // namespace nuvarion::board::jam
