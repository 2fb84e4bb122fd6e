// The bad-mail reader on arbitrary bytes: the folder holds whatever a
// failed post, a dead session or the sysop left there, and `applications`
// and `answers --incomplete` read every file of it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "sysop/bad_mail_answers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  nuvarion::sysop::Application app;
  const nuvarion::sysop::BadMailContent kind =
      nuvarion::sysop::ParseBadMail(bytes, app);
  if (kind == nuvarion::sysop::BadMailContent::kApplication &&
      app.status.empty())
    std::abort();  // an application always says where it stands
  return 0;
}
