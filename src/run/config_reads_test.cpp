// A whole run with every key set, held against the key table: the module
// reads each key with the table's limit from the table's file, and reads
// nothing else.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "module_base/config_keys.h"
#include "run/run_module.h"
#include "tests/support/scripted_host.h"

namespace nuvarion {
namespace {

using testing::Call;
using testing::ScriptedHost;
using testing::TempDir;

constexpr char kLanguage[] = "Deutsch";

// A value the run accepts for each key, so that it goes on to the next one.
std::string ValueFor(const IniKey& key, int n, const std::string& dir) {
  if (&key == &keys::kLength || &key == &keys::kBLength) return "10";
  if (&key == &keys::kInputMode || &key == &keys::kBInputMode) return "0";
  if (&key == &keys::kQuestion || &key == &keys::kBQuestion)
    return key.Name(n) + "?";
  if (&key == &keys::kForceAnswer || &key == &keys::kBForceAnswer) return "N";
  if (&key == &keys::kMsgArea) return "1";
  if (&key == &keys::kMsgTo) return "Sysop";
  if (&key == &keys::kMsgType) return "E";
  if (&key == &keys::kRulesFile || &key == &keys::kInfoFile)
    return dir + key.name + ".TXT";
  // An area the host does not have: the composer stops there, and the run
  // goes on to the closing screen.
  if (&key == &keys::kWelcomeMsgArea) return "77";
  if (&key == &keys::kToLevel || &key == &keys::kExpLevel) return "20";
  // Profile keys and EXPDATE: a question number, a number of months.
  if (key.limit == 2) return "3";
  return "x";
}

class ConfigReadsTest : public ::testing::Test {
 protected:
  ConfigReadsTest() {
    host.records.work_dir = work.path();
    host.user.SetLanguage(kLanguage);
    base = host.records.system_dir + "NUVARION";
    active = files.path() + "NUVDEU";
    files.Write("NUVDEU.INI", "");
    files.Write("RULESFILE.TXT", "rules");
    files.Write("INFOFILE.TXT", "info");
    host.ini[base][kLanguage] = active;
  }

  // Sets every key of the table in the file it is read from, KALMIR left
  // out so that the follow-up set is asked.
  void SetEveryKey() {
    for (const IniKey* key : kIniKeys) {
      if (key->form == KeyForm::kLanguageName || key == &keys::kKalmir)
        continue;
      auto& file = host.ini[key->home == IniHome::kBase ? base : active];
      if (!key->numbered()) {
        file[key->Name()] = ValueFor(*key, 0, files.path());
        continue;
      }
      for (int n = kFirstQuestion; n <= kLastQuestion; ++n)
        file[key->Name(n)] = ValueFor(*key, n, files.path());
    }
    for (int i = 0; i < 2 * (kLastQuestion - kFirstQuestion + 1); ++i)
      host.inputs.push_back("answer");
    host.yes_no = {1, 0, 0};  // follow-up set yes, no downloads
  }

  void Run() {
    auto bound = host.Bind();
    RunModule(0, nullptr);
  }

  TempDir work, files;
  ScriptedHost host;
  std::string base, active;
};

TEST_F(ConfigReadsTest, EveryReadIsATableKeyWithItsLimitAndFile) {
  SetEveryKey();
  ASSERT_LE(host.ini[active]["RULESFILE"].size(), 46u);
  Run();
  ASSERT_EQ(host.calls.back().op, "Exit");
  ASSERT_EQ(host.Count("InputField"), 18) << "both question sets asked";

  std::set<std::string> read;
  for (const Call& c : host.Only({"ReadIni"})) {
    const std::string& path = c.args[0];
    const std::string& name = c.args[1];
    SCOPED_TRACE(path + " " + name + " " + c.args[2]);
    const IniKey* key = name == kLanguage ? &keys::kLanguage : FindIniKey(name);
    ASSERT_NE(key, nullptr) << "a key the table does not know";
    EXPECT_EQ(c.args[2], std::to_string(key->limit));
    EXPECT_EQ(path, key->home == IniHome::kBase ? base : active);
    read.insert(name);
  }
  for (const IniKey* key : kIniKeys) {
    if (key->form == KeyForm::kLanguageName) {
      EXPECT_TRUE(read.count(kLanguage));
      continue;
    }
    for (int n = kFirstQuestion; n <= (key->numbered() ? kLastQuestion : 1);
         ++n) {
      const std::string name = key->numbered() ? key->Name(n) : key->Name();
      EXPECT_TRUE(read.count(name)) << name << " is never read";
    }
  }
}

// The three keys of NUVARION.INI alone: set only in the language file they
// are not read, set only in NUVARION.INI they are.
TEST_F(ConfigReadsTest, LevelKeysComeFromNuvarionIniEvenWithALanguageFile) {
  SetEveryKey();
  auto& lang = host.ini[active];
  auto& main = host.ini[base];
  lang["TOLEVEL"] = main["TOLEVEL"];
  main.erase("TOLEVEL");
  host.user.SetLevel(5);
  Run();
  EXPECT_EQ(host.user.Level(), 5) << "TOLEVEL of the language file was used";
  EXPECT_EQ(host.user.ExpLevel(), 20);
  EXPECT_EQ(host.user.Byte(host::UserRecord::kExpMonthOffset), 9);  // June + 3
}

}  // namespace
}  // namespace nuvarion
