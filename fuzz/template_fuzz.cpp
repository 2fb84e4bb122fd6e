// The welcome template expander on arbitrary templates: it ends, it writes
// no more than the codes allow, and a template without a tilde comes out
// unchanged.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "messaging/welcome_template.h"
#include "platform/text_file.h"

namespace {

std::string TempPath(const char* what) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir ? dir : "/tmp") + "/nuvarion-fuzz-" +
         std::to_string(::getpid()) + "-" + what;
}

bool WriteRaw(const std::string& path, const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace nuvarion;
  static const std::string in_path = TempPath("in");
  static const std::string out_path = TempPath("out");
  if (!WriteRaw(in_path, data, size)) return 0;

  ExpansionValues values;
  values.caller_name = "Ann ~N Caller";  // a value is never expanded again
  values.sysop_name = "Sy%s%n";
  values.level = -32768;
  values.exp_level = 32767;
  values.exp_day = 255;
  values.exp_month = 255;
  values.exp_year = 255;
  values.date_format = size > 0 ? data[0] % 4 : 0;
  int asked = 0;
  auto limits = [&asked](LevelLimits& out) {
    out.limit_t = -1;
    out.limit_k = 9999;
    return ++asked % 2 == 0;
  };

  platform::TextFile in, out;
  if (!in.Open(in_path, platform::TextFile::Mode::kRead) ||
      !out.Open(out_path, platform::TextFile::Mode::kWrite))
    return 0;
  ExpandTemplate(in, out, values, limits);
  in.Close();
  if (!out.Close()) return 0;

  std::string got;
  if (!platform::ReadBinaryFile(out_path, got)) std::abort();
  // The longest code (~N with the name above) is 13 bytes for 2, and a line
  // end may double: bounded by 7 bytes out for every byte in.
  if (got.size() > 7 * size + 8) std::abort();
  const std::string_view raw(reinterpret_cast<const char*>(data), size);
  if (raw.find('~') == std::string_view::npos &&
      raw.find('\r') == std::string_view::npos &&
      raw.find('\n') == std::string_view::npos &&
      raw.find('\x1a') == std::string_view::npos && got != raw)
    std::abort();
  return 0;
}
