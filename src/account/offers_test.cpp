#include "account/offers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/scripted_host.h"

namespace nuvarion {
namespace {

using testing::Call;
using testing::ScriptedHost;
using testing::TempDir;
using testing::Visible;

constexpr char kIni[] = "/ini/ACTIVE";

class OffersTest : public ::testing::Test {
 protected:
  OffersTest() {
    m.ActiveIni = kIni;
    files.Write("RULES.TXT", "r");
    files.Write("INFO.TXT", "i");
  }
  void Offer() {
    auto bound = host.Bind();
    OfferFileDownload(m, kRulesOffer);
    OfferFileDownload(m, kInfoOffer);
  }
  // The calls other than the INI reads, as "Op arg..."; a whole header
  // shows as "Header".
  std::vector<std::string> Trace() const {
    std::vector<std::string> out;
    int header_lines_due = 0;
    for (const auto& c : host.calls) {
      if (c.op == "HeaderStart") {
        out.push_back("Header");
        header_lines_due = 5;
      } else if (c.op == "HeaderLine") {
        --header_lines_due;
      } else if (c.op == "Print" && header_lines_due > 0) {
      } else if (c.op != "ReadIni") {
        Call shown = c;
        if (c.op == "Log") shown.args.erase(shown.args.begin());  // the level
        out.push_back(Visible(CallLine(shown)));
      }
    }
    return out;
  }
  std::string Path(const char* name) const { return files.path() + name; }

  TempDir files;
  ScriptedHost host;
  Module m;
};

TEST_F(OffersTest, NothingConfiguredLeavesNoTrace) {
  Offer();
  for (const auto& c : host.calls) EXPECT_EQ(c.op, "ReadIni");
  EXPECT_EQ(host.Count("ReadIni"), 2);  // the prompt keys are not read
}

TEST_F(OffersTest, BothFilesOfferedWithDefaultPromptsAndSentOnYes) {
  host.ini[kIni] = {{"RULESFILE", Path("RULES.TXT")},
                    {"INFOFILE", Path("INFO.TXT")}};
  host.yes_no = {1, 1};
  Offer();
  EXPECT_EQ(
      Trace(),
      (std::vector<std::string>{
          "Header", "Print \\x0A\\x0A\\x07Download BBS-rules : \\x06 ",
          "AskYesNo 1", "MenuFunction 32 /F=" + Path("RULES.TXT") + " /T /I",
          "Header", "Print \\x0A\\x0A\\x07Download BBS-InfoFile : \\x06 ",
          "AskYesNo 1", "MenuFunction 32 /F=" + Path("INFO.TXT") + " /T /I"}));
  EXPECT_EQ(host.Only({"ReadIni"})[1].args,
            (std::vector<std::string>{kIni, "RULESASK", "46"}));
}

TEST_F(OffersTest, MissingRulesFileIsLoggedAndOnlyTheInfoQuestionFollows) {
  const std::string ask(46, 'Q');
  host.ini[kIni] = {{"RULESFILE", Path("NORULES.TXT")},
                    {"RULESASK", "never shown"},
                    {"INFOFILE", Path("info.txt")},  // letter case differs
                    {"INFOASK", ask}};
  host.yes_no = {0};
  Offer();
  EXPECT_EQ(Trace(),
            (std::vector<std::string>{
                "Log NUVARION: File " + Path("NORULES.TXT") + " not found",
                "Header", "Print \\x0A\\x0A" + ask + " ", "AskYesNo 1"}));
}

TEST_F(OffersTest, NoToTheRulesStillAsksForTheInfoFile) {
  host.ini[kIni] = {{"RULESFILE", Path("R*.TXT")},
                    {"RULESASK", "Rules?"},
                    {"INFOFILE", Path("INFO.TXT")}};
  host.yes_no = {0, 1};
  Offer();
  EXPECT_EQ(
      Trace(),
      (std::vector<std::string>{
          "Header", "Print \\x0A\\x0ARules? ", "AskYesNo 1", "Header",
          "Print \\x0A\\x0A\\x07Download BBS-InfoFile : \\x06 ", "AskYesNo 1",
          "MenuFunction 32 /F=" + Path("INFO.TXT") + " /T /I"}));
}

TEST_F(OffersTest, HiddenFilesAndDirectoriesAreNotFound) {
  files.Write(".RULES", "hidden");
  ::mkdir(Path("INFODIR").c_str(), 0755);
  host.ini[kIni] = {{"RULESFILE", Path(".RULES")},
                    {"INFOFILE", Path("INFODIR")}};
  Offer();
  EXPECT_EQ(Trace(),
            (std::vector<std::string>{
                "Log NUVARION: File " + Path(".RULES") + " not found",
                "Log NUVARION: File " + Path("INFODIR") + " not found"}));
}

}  // namespace
}  // namespace nuvarion
