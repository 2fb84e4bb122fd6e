#include "app/command_line.h"

#include <algorithm>
#include <cstdio>

#include "platform/number.h"

namespace nuvarion::app {
namespace {

const OptionSyntax kHelp{"help", 'h', nullptr, nullptr, "this text"};

const OptionSyntax* FindLong(const CommandSyntax& syntax,
                             std::string_view name) {
  if (name == kHelp.name) return &kHelp;
  for (const OptionSyntax& o : syntax.options) {
    if (name == o.name) return &o;
  }
  return nullptr;
}

const OptionSyntax* FindShort(const CommandSyntax& syntax, char name) {
  if (name == kHelp.short_name) return &kHelp;
  for (const OptionSyntax& o : syntax.options) {
    if (o.short_name != 0 && name == o.short_name) return &o;
  }
  return nullptr;
}

std::string Spelled(const OptionSyntax& o) {
  return std::string("--") + o.name;
}

// Optimal string alignment distance: a swap of two neighbours costs one.
size_t Distance(std::string_view a, std::string_view b) {
  std::vector<std::vector<size_t>> d(a.size() + 1,
                                     std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] =
          std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

}  // namespace

bool Arguments::Has(std::string_view name) const {
  return Value(name) != nullptr;
}

const std::string* Arguments::Value(std::string_view name) const {
  for (auto it = given_.rbegin(); it != given_.rend(); ++it) {
    if (it->first == name) return &it->second;
  }
  return nullptr;
}

std::optional<int> ParseArguments(const CommandSyntax& syntax, int argc,
                                  char** argv, Arguments& args) {
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (options_ended || arg.size() < 2 || arg[0] != '-') {
      args.operands_.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    const OptionSyntax* option = nullptr;
    std::optional<std::string_view> value;
    if (arg[1] == '-') {
      const size_t eq = arg.find('=');
      if (eq != std::string_view::npos) value = arg.substr(eq + 1);
      option = FindLong(
          syntax, arg.substr(2, eq == std::string_view::npos ? eq : eq - 2));
      if (option == nullptr)
        return UsageError(syntax,
                          "unknown option " + Escaped(arg.substr(0, eq)));
    } else {
      if (arg.size() == 2) option = FindShort(syntax, arg[1]);
      if (option == nullptr)
        return UsageError(syntax, "unknown option " + Escaped(arg));
    }
    if (option == &kHelp) {
      const std::string usage = UsageText(syntax);
      std::fwrite(usage.data(), 1, usage.size(), stdout);
      return 0;
    }
    if (option->value == nullptr) {
      if (value)
        return UsageError(syntax, Spelled(*option) + " takes no value");
      args.given_.emplace_back(option->name, "");
      continue;
    }
    if (!value) {
      if (i + 1 >= argc)
        return UsageError(syntax, Spelled(*option) + " wants " + option->wants);
      value = argv[++i];
    }
    args.given_.emplace_back(option->name, std::string(*value));
  }
  return std::nullopt;
}

int UsageError(const CommandSyntax& syntax, const std::string& what) {
  std::fprintf(stderr, "nuvarion %s: %s (see nuvarion %s --help)\n",
               syntax.name, what.c_str(), syntax.name);
  return 2;
}

int BadValue(const CommandSyntax& syntax, std::string_view option,
             std::string_view value) {
  const OptionSyntax* o = FindLong(syntax, option);
  const char* wants =
      o != nullptr && o->wants != nullptr ? o->wants : "another value";
  std::fprintf(stderr, "nuvarion %s: --%.*s wants %s, not %s\n", syntax.name,
               static_cast<int>(option.size()), option.data(), wants,
               Quoted(value).c_str());
  return 2;
}

const std::string* RequiredValue(const CommandSyntax& syntax,
                                 const Arguments& args, std::string_view name) {
  const std::string* value = args.Value(name);
  if (value != nullptr && !value->empty()) return value;
  const OptionSyntax* o = FindLong(syntax, name);
  UsageError(syntax, "--" + std::string(name) + " " +
                         (o && o->value ? o->value : "") + " is required");
  return nullptr;
}

std::optional<int> CheckOperands(const CommandSyntax& syntax,
                                 const Arguments& args,
                                 std::initializer_list<const char*> names,
                                 size_t optional) {
  const std::vector<std::string>& got = args.operands();
  // "msg list bbs 1": the board written without its option. Naming the
  // missing option says what to type; "unexpected argument" does not.
  if (got.size() > names.size() && FindLong(syntax, "board") != nullptr &&
      !args.Has("board"))
    return UsageError(syntax, "--board DIR is required (is " + Quoted(got[0]) +
                                  " the board? write -b " + Quoted(got[0]) +
                                  ")");
  if (got.size() > names.size())
    return UsageError(syntax,
                      "unexpected argument " + Quoted(got[names.size()]));
  if (got.size() + optional < names.size())
    return UsageError(syntax,
                      std::string(names.begin()[got.size()]) + " is missing");
  return std::nullopt;
}

std::string UsageText(const CommandSyntax& syntax) {
  std::string out = std::string("usage: nuvarion ") + syntax.name;
  if (*syntax.synopsis != '\0') out += std::string(" ") + syntax.synopsis;
  out += std::string("\n") + syntax.about + "\n\noptions:\n";
  std::vector<const OptionSyntax*> all;
  for (const OptionSyntax& o : syntax.options) all.push_back(&o);
  all.push_back(&kHelp);
  std::vector<std::string> left;
  size_t width = 0;
  for (const OptionSyntax* o : all) {
    std::string l = o->short_name != 0
                        ? std::string("  -") + o->short_name + ", "
                        : "      ";
    l += Spelled(*o);
    if (o->value != nullptr) l += std::string(" ") + o->value;
    width = std::max(width, l.size());
    left.push_back(l);
  }
  for (size_t i = 0; i < all.size(); ++i) {
    out += left[i] + std::string(width + 2 - left[i].size(), ' ') +
           all[i]->help + "\n";
  }
  return out;
}

int RunSubcommand(const char* group, const char* about,
                  std::initializer_list<Subcommand> subcommands, int argc,
                  char** argv) {
  auto last_word = [](const Subcommand& s) {
    const std::string_view name = s.syntax->name;
    return std::string(name.substr(name.rfind(' ') + 1));
  };
  auto takes_value = [&](std::string_view name) {
    for (const Subcommand& s : subcommands) {
      for (const OptionSyntax& o : s.syntax->options) {
        if (name == o.name && o.value != nullptr) return true;
      }
    }
    return false;
  };
  std::vector<std::string> names;
  for (const Subcommand& s : subcommands) names.push_back(last_word(s));
  std::string choice;
  for (size_t i = 0; i < names.size(); ++i) {
    choice += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
  }

  int at = -1;
  for (int i = 1; i < argc && at < 0; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") {
      if (i + 1 < argc) at = i + 1;
      break;
    }
    if (arg.size() < 2 || arg[0] != '-') {
      at = i;
    } else if (arg == "-h" || arg == "--help") {
      std::string usage;
      for (const Subcommand& s : subcommands) {
        usage += std::string(usage.empty() ? "usage: " : "       ") +
                 "nuvarion " + s.syntax->name + " " + s.syntax->synopsis + "\n";
      }
      usage += std::string(about) + "\n\n";
      for (const Subcommand& s : subcommands) {
        usage += "  " + last_word(s) + "  " + s.syntax->about + "\n";
      }
      usage +=
          std::string("\nnuvarion ") + group + " COMMAND --help tells more.\n";
      std::fwrite(usage.data(), 1, usage.size(), stdout);
      return 0;
    } else if (arg.starts_with("--") &&
               arg.find('=') == std::string_view::npos &&
               takes_value(arg.substr(2))) {
      ++i;  // its value, which may look like anything
    }
  }
  if (at < 0) {
    std::fprintf(stderr,
                 "nuvarion %s: missing command: %s (see nuvarion %s --help)\n",
                 group, choice.c_str(), group);
    return 2;
  }
  const std::string_view typed = argv[at];
  for (const Subcommand& s : subcommands) {
    if (typed != last_word(s)) continue;
    std::vector<char*> rest = {argv[at]};
    for (int i = 1; i < argc; ++i) {
      if (i != at) rest.push_back(argv[i]);
    }
    rest.push_back(nullptr);
    return s.run(static_cast<int>(rest.size() - 1), rest.data());
  }
  const std::string closest = ClosestName(typed, names);
  if (!closest.empty()) {
    std::fprintf(stderr,
                 "nuvarion %s: unknown command %s; did you mean \"%s\"?\n",
                 group, Quoted(typed).c_str(), closest.c_str());
  } else {
    std::fprintf(stderr,
                 "nuvarion %s: unknown command %s (see nuvarion %s --help)\n",
                 group, Quoted(typed).c_str(), group);
  }
  return 2;
}

std::optional<long> NumberIn(std::string_view text, long low, long high) {
  const std::optional<long long> n = platform::ParseNumber(text, low, high);
  if (!n) return std::nullopt;
  return static_cast<long>(*n);
}

std::string ClosestName(std::string_view typed,
                        const std::vector<std::string>& names) {
  std::string best;
  size_t best_distance = 3;
  for (const std::string& name : names) {
    const size_t d = Distance(typed, name);
    if (d < best_distance && 2 * d <= name.size()) {
      best = name;
      best_distance = d;
    }
  }
  return best;
}

std::string Escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", byte);
      out += buf;
    } else {
      out += c;
    }
  }
  return out;
}

std::string Quoted(std::string_view text) {
  // Appended piece by piece: "\"" + string&& trips GCC 12's -Wrestrict at -O3.
  std::string out(1, '"');
  out += Escaped(text);
  out += '"';
  return out;
}

}  // namespace nuvarion::app
