#include "board/messages/bad_mail.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/env.h"
#include "platform/file.h"
#include "platform/file_names.h"
#include "platform/time_format.h"

namespace nuvarion::board {

bool KeepBadMail(const std::string& dir_in, const std::string& contents,
                 std::string& path, std::string& error, const char* extension) {
  std::string dir = dir_in;
  if (dir.empty() || dir.back() != '/') dir += '/';
  platform::FileError made;
  if (!platform::MakeDirectory(dir, made)) {
    error = "cannot make " + dir + ": " + std::strerror(made.code);
    return false;
  }
  const std::string stamp = platform::FormatLocalTime(
      platform::CurrentEnv().NowSeconds(), "%Y%m%d-%H%M%S");
  // Time, process and a counter: O_EXCL settles any remaining clash.
  for (int n = 1; n < 1000; ++n) {
    path = dir + stamp + "-" + std::to_string(::getpid()) + "-" +
           std::to_string(n) + extension;
    platform::FileError failed;
    platform::File file =
        platform::OpenForWriting(path, O_CREAT | O_EXCL, failed);
    if (!file.is_open() && failed.code == EEXIST) continue;
    if (!file.is_open()) break;
    const bool ok = platform::WriteAll(file, contents, failed) &&
                    platform::Sync(file, failed) && file.Close(failed);
    if (ok) return true;
    error = "cannot write " + path + ": " + std::strerror(failed.code);
    platform::FileError ignored;  // the write's failure is what counts
    platform::RemoveFile(path, ignored);
    return false;
  }
  error = "cannot create a file in " + dir + ": " + std::strerror(errno);
  return false;
}

}  // namespace nuvarion::board
