#include "session/logon_welcome.h"

#include "board/common/text_from_sysop.h"
#include "board/config/ini_file.h"
#include "board/messages/jam/base_exists.h"
#include "board/messages/jam/jam_base.h"
#include "board/messages/jam/jam_crc.h"
#include "board/messages/jam/receiver_index.h"
#include "board/messages/message_text.h"
#include "board/users/user_base.h"
#include "module_base/config_keys.h"
#include "platform/decimal.h"
#include "platform/dos_path.h"

namespace nuvarion::session {
namespace {

constexpr size_t kShownMax = 4000;

// Where the questionnaire reads WelcomeMsgArea for this caller, as the run
// chooses it (run/choose_ini.h): the language entry of NUVARION.INI when its
// file exists, NUVARION.INI otherwise.
bool ActiveIni(const board::BoardConfig& config, const std::string& work_dir,
               const host::UserRecord& user, board::IniFile& ini) {
  board::IniFile base;
  if (!board::IniFile::Load(
          platform::ResolveExisting(config.dir + "NUVARION.INI"), base))
    return false;
  const std::string language = user.Language();
  if (const std::string* file =
          language.empty() ? nullptr : base.Find(language)) {
    const std::string path = platform::ToPosix(*file);
    const std::string full =
        (path.empty() || path[0] != '/' ? work_dir : "") + path + ".INI";
    if (board::IniFile::Load(platform::ResolveExisting(full), ini)) return true;
  }
  ini = std::move(base);
  return true;
}

std::string Shown(const board::jam::Message& m) {
  std::string text;
  if (board::MessageCharset(m) == board::Charset::kCp437) {
    text = m.text;
  } else {
    board::Utf8ToCp437Stream convert;
    convert.Convert(board::TextToUtf8(m.text, board::MessageCharset(m)), text);
  }
  std::string shown;
  for (char c : text) {
    if (shown.size() >= kShownMax) break;
    if (c == '\r' || c == '\n') {
      shown += '\n';
    } else if (c == '\t') {
      shown += ' ';
    } else if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) {
      shown += c;
    }
  }
  while (!shown.empty() && shown.back() == '\n') shown.pop_back();
  return shown;
}

}  // namespace

std::string LastWelcome(const board::BoardConfig& config,
                        const std::string& work_dir,
                        const host::UserRecord& user) {
  board::IniFile ini;
  if (!ActiveIni(config, work_dir, user, ini)) return "";
  const std::string* area_text = ini.Find(keys::kWelcomeMsgArea.name);
  if (area_text == nullptr) return "";
  const board::AreaConfig* area =
      config.FindArea(platform::DecimalValue(*area_text));
  if (area == nullptr || !board::jam::BaseExists(area->base)) return "";
  // The index names the candidates without a header read; each is checked
  // under the base's lock, held for that one message only, so a logon
  // neither grows with the area nor keeps a node that posts waiting.
  board::jam::ReceiverIndex index;
  std::string error;
  if (!index.Open(area->base, error)) return "";
  const uint32_t crc = board::jam::JamCrc(user.Name());
  size_t position = 0;
  while (index.Previous(crc, position, error)) {
    board::jam::BaseReader reader;
    if (!reader.Open(
            area->base, error,
            platform::LockWait{std::chrono::seconds(config.lock_wait_seconds),
                               nullptr}))
      return "";
    board::jam::Message m;
    if (position >= reader.size() || reader.Read(position, m, error) !=
                                         board::jam::BaseReader::Slot::kMessage)
      continue;
    const std::string* to = m.Find(board::jam::subfield::kReceiverName);
    if (to != nullptr && board::SameName(*to, user.Name())) return Shown(m);
  }
  return "";
}

}  // namespace nuvarion::session
