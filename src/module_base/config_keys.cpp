#include "module_base/config_keys.h"

namespace nuvarion {

std::string IniKey::Name(int n) const {
  return numbered() ? name + std::to_string(n) : std::string(name);
}

const IniKey* FindIniKey(std::string_view key, int* number) {
  if (number != nullptr) *number = 0;
  for (const IniKey* k : kIniKeys) {
    const std::string_view name = k->name;
    switch (k->form) {
      case KeyForm::kLanguageName:
        continue;
      case KeyForm::kPlain:
        if (key == name) return k;
        continue;
      case KeyForm::kNumbered:
        break;
    }
    if (key.size() != name.size() + 1 || key.substr(0, name.size()) != name)
      continue;
    const char digit = key.back();
    if (digit < '0' + kFirstQuestion || digit > '0' + kLastQuestion) continue;
    if (number != nullptr) *number = digit - '0';
    return k;
  }
  return nullptr;
}

}  // namespace nuvarion
