#include "board/messages/msgid_serial.h"

#include <fcntl.h>

#include <chrono>

#include "platform/env.h"
#include "platform/file.h"

namespace nuvarion::board {

// A post that does not get the serial within `wait` fails and is kept as
// bad mail.
bool NextMsgIdSerial(const std::string& path, uint32_t& serial,
                     std::string& error, const platform::LockWait& wait) {
  platform::FileError failed;
  // Closing the file at the end also drops the lock.
  const platform::File file = platform::OpenForUpdate(path, O_CREAT, failed);
  if (!file.is_open() ||
      platform::LockWithin(file, platform::LockKind::kExclusive,
                           platform::kWholeFile, wait,
                           failed) != platform::LockResult::kLocked) {
    error = failed.text;
    return false;
  }
  uint8_t b[4] = {0, 0, 0, 0};
  if (platform::ReadUpTo(file, 0, b, sizeof b, failed) < 0) {
    error = failed.text;
    return false;
  }
  const uint32_t last =
      b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
  uint32_t next = last + 1;
  const uint32_t now =
      static_cast<uint32_t>(platform::CurrentEnv().NowSeconds());
  if (next < now) next = now;
  for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(next >> (8 * i));
  if (!platform::WriteAt(file, 0,
                         std::string_view(reinterpret_cast<char*>(b), sizeof b),
                         failed) ||
      !platform::DataSync(file, failed)) {
    error = failed.text;
    return false;
  }
  serial = next;
  return true;
}

}  // namespace nuvarion::board
