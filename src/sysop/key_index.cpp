#include "sysop/key_index.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "platform/letter_case.h"

namespace nuvarion::sysop {
namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = platform::AsciiLower(c);
  return out;
}

bool AllDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
  });
}

// Every key name the module can read, numbered keys spelt out.
const std::vector<std::string>& AllNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v;
    for (const IniKey* k : kIniKeys) {
      if (k->form == KeyForm::kLanguageName) continue;
      if (!k->numbered()) {
        v.push_back(k->Name());
        continue;
      }
      for (int n = kFirstQuestion; n <= kLastQuestion; ++n)
        v.push_back(k->Name(n));
    }
    return v;
  }();
  return names;
}

int Distance(const std::string& a, const std::string& b) {
  const size_t n = a.size(), m = b.size();
  std::vector<std::vector<int>> d(n + 1, std::vector<int>(m + 1));
  for (size_t i = 0; i <= n; ++i) d[i][0] = static_cast<int>(i);
  for (size_t j = 0; j <= m; ++j) d[0][j] = static_cast<int>(j);
  for (size_t i = 1; i <= n; ++i) {
    for (size_t j = 1; j <= m; ++j) {
      const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] =
          std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[n][m];
}

}  // namespace

int NameDistance(std::string_view a, std::string_view b) {
  return Distance(Lower(a), Lower(b));
}

KeyGuess GuessKey(std::string_view key) {
  KeyGuess guess;
  if (FindIniKey(key) != nullptr) {
    guess.kind = KeyGuess::kExact;
    guess.known = std::string(key);
    return guess;
  }
  const std::string lower = Lower(key);
  for (const std::string& name : AllNames()) {
    if (Lower(name) == lower) {
      guess.kind = KeyGuess::kLetterCase;
      guess.known = name;
      return guess;
    }
  }
  // question10, length0, inputmode01: the module only forms 1 to 9.
  for (const IniKey* k : kIniKeys) {
    if (!k->numbered()) continue;
    const std::string stem = Lower(k->name);
    if (lower.size() > stem.size() &&
        lower.compare(0, stem.size(), stem) == 0 &&
        AllDigits(std::string_view(lower).substr(stem.size()))) {
      guess.kind = KeyGuess::kBadNumber;
      guess.known = k->name;
      return guess;
    }
  }
  int best = 3;
  for (const std::string& name : AllNames()) {
    const int allowed = name.size() >= 6 ? 2 : 1;
    const int d = Distance(lower, Lower(name));
    if (d <= allowed && d < best) {
      best = d;
      guess.kind = KeyGuess::kTypo;
      guess.known = name;
    }
  }
  return guess;
}

}  // namespace nuvarion::sysop
