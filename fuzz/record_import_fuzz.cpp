// Importing a file of 1024-byte records into the user base on arbitrary
// bytes: a .usr from the bad-mail folder or an old users.dat may be cut or
// hold anything. Every whole record is accounted for, the tail is reported,
// and with `replace` the file's last named record is what the base holds.
//
// Input: one byte of options (bit 0: replace), then the file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "board/users/record_file.h"
#include "board/users/user_base.h"
#include "fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool replace = (data[0] & 1) != 0;
  const std::string_view file(reinterpret_cast<const char*>(data + 1),
                              size - 1);
  const std::string& dir = nuvarion::fuzz::ScratchDir();
  const std::string path = dir + "import.usr";
  nuvarion::fuzz::WriteFile(path, file);

  // One base for the whole run, started afresh now and then so it stays
  // small enough to be quick.
  static int runs = 0;
  static nuvarion::board::UserBase* users = nullptr;
  if (users == nullptr || ++runs % 500 == 0) {
    delete users;
    for (const char* f : {"users.db", "users.db-wal", "users.db-shm"})
      unlink((dir + f).c_str());
    users = new nuvarion::board::UserBase(dir);
  }

  nuvarion::board::ImportReport report;
  std::string error;
  if (!users->Import(path, replace, report, error)) {
    if (error.empty()) abort();
    return 0;
  }
  const size_t whole = file.size() / 1024;
  if (report.fragment != file.size() % 1024) abort();
  if (report.added + report.replaced + report.same + report.refused.size() !=
      whole)
    abort();
  if (!replace && report.replaced != 0) abort();

  for (size_t i = whole; i-- > 0;) {
    bool converted = false;
    const nuvarion::host::UserRecord record = nuvarion::board::RecordFromFile(
        reinterpret_cast<const uint8_t*>(file.data()) + i * 1024, converted);
    if (record.Name().empty()) continue;
    if (replace) {
      nuvarion::host::UserRecord stored;
      if (!users->Find(record.Name(), stored, error)) abort();
      if (!(stored == record)) abort();
    }
    break;
  }
  return 0;
}
