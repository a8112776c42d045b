// The to-do sheet from a real orv in a real terminal: 7, Enter, Enter sends
// it byte for byte to the printer file named by ORV_PRINTER, and, without
// one, as UTF-8 text to the print spooler lp found on PATH, under the job's
// title, to the queue the config file names, without the closing page break.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "shared/dates/dates.h"
#include "shared/store/current_file.h"
#include "shared/store/future_file.h"
#include "tests/orv_print/expected_printout.h"
#include "tests/support/orv_fixture.h"
#include "tests/support/program_run.h"
#include "tests/support/tmux_session.h"

namespace orvante::test {
namespace {

// "December 22, 2026" for "12-22-2026".
std::string printedDate(const std::string& mmddyyyy) {
  int day = std::stoi(mmddyyyy.substr(3, 2));
  return monthName(std::stoi(mmddyyyy.substr(0, 2))) + (day < 10 ? "  " : " ") +
         std::to_string(day) + ", " + mmddyyyy.substr(6, 4);
}

// The sheet of the store writeStore makes; the description holds the CP437
// check mark (251) and e acute (130).
const std::vector<std::string> kBody = {
    kGroupLine,
    sheetJob("AAAA", "Home", "Paint the fence"),
    kGroupLine,
    sheetJob("", " ", "Call the printer man \xfb \x82"),
};

void writeStore(const TempDataDir& dir) {
  CurrentJobs store = storeWith(
      {"Home"}, {{kNoFunction, 5, "Call the printer man \xfb \x82"}, {1, 1, "Paint the fence"}});
  writeCurrentFile(dir.file(kCurrentFileName), store, "07-20-1987", "09:30:00");
  writeEmptyFutureFile(dir.file(kFutureFileName));
}

// The sheet as the spooler should get it, for the printed date.
std::string spooledSheet(const std::string& date) {
  std::string wideTitle;
  for (char c : "  ORVANTE - " + date) wideTitle += std::string(1, c) + " ";
  std::string text = wideTitle + "\n";
  for (const std::string& line : linesOf(sheet(date, kBody, 10))) {
    if (line.rfind("\x0e", 0) == 0) continue;  // the title, above
    text += line + "\n";
  }
  // No closing page break: the spooler would feed a blank sheet for it.
  text.erase(text.rfind("\f\n"));
  // The CP437 characters as UTF-8.
  for (auto [cp437, utf8] : {std::pair{"\xfb", "\u221a"}, std::pair{"\x82", "\u00e9"}}) {
    text.replace(text.find(cp437), 1, utf8);
  }
  return text;
}

class PrintInATerminal : public testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    writeStore(dir_);
  }

  // 7, Enter (all jobs), Enter (the printer is ready); the list comes back.
  // With a gate, the spooler waits for it, and the screen says the sheet is
  // printing meanwhile.
  void printAndExit(const std::map<std::string, std::string>& environment,
                    const std::string& gate = "") {
    before_ = systemDateUtc();
    TmuxSession orv(suiteProgram("orv"), dir_.prefix(), environment);
    ASSERT_TRUE(orv.waitFor("COMMANDS")) << orv.screen();
    orv.type("7");
    ASSERT_TRUE(orv.waitFor("for all:")) << orv.screen();
    orv.press({"Enter"});
    ASSERT_TRUE(orv.waitFor("Printer ready?")) << orv.screen();
    orv.press({"Enter"});
    if (!gate.empty()) {
      EXPECT_TRUE(orv.waitFor(" Printing...")) << orv.screen();
      std::ofstream(gate) << "go\n";
    }
    ASSERT_TRUE(orv.waitFor("****CURRENT ORVANTE****")) << orv.screen();
    orv.type("x");
    EXPECT_EQ(orv.waitForExit(), 0) << orv.screen();
    after_ = systemDateUtc();
  }

  // The printout matches the one expected for the day the run started or
  // the day it ended (a run across midnight).
  template <typename Expected>
  void expectForRunDay(const std::string& got, Expected expected) {
    if (got == expected(printedDate(after_))) return;
    EXPECT_EQ(got, expected(printedDate(before_)));
  }

  TempDataDir dir_;
  std::string before_, after_;
};

TEST_F(PrintInATerminal, ThePrinterFileGetsTheSheetByteForByte) {
  printAndExit({{"TZ", "UTC"}, {"ORV_PRINTER", dir_.file("printer.prn")}});
  expectForRunDay(dir_.read("printer.prn"),
                  [](const std::string& date) { return sheet(date, kBody, 10); });
}

// A stand-in lp on PATH that writes its arguments one a line and its input
// to files, once the gate file is there.
void writeStandInSpooler(const TempDataDir& dir, const std::string& bin) {
  std::filesystem::create_directory(bin);
  const std::string lp = bin + "/lp";
  std::ofstream(lp) << "#!/bin/sh\n"
                    << "while [ ! -e '" << dir.file("gate") << "' ]; do sleep 0.02; done\n"
                    << "printf '%s\\n' \"$@\" > '" << dir.file("lp-arguments") << "'\n"
                    << "cat > '" << dir.file("lp-input") << "'\n";
  std::filesystem::permissions(lp, std::filesystem::perms::owner_all);
}

TEST_F(PrintInATerminal, TheSpoolerOnPathGetsTheSheetAsUtf8TextUnderItsTitle) {
  const std::string bin = dir_.file("bin");
  writeStandInSpooler(dir_, bin);
  printAndExit({{"TZ", "UTC"}, {"PATH", bin + ":/usr/bin:/bin"}}, dir_.file("gate"));
  ASSERT_TRUE(dir_.exists("lp-input"));
  EXPECT_EQ(dir_.read("lp-arguments"), "-t\nORVANTE to-do sheet\n");
  expectForRunDay(dir_.read("lp-input"), spooledSheet);
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    EXPECT_NE(entry.path().filename().string().rfind("PRINTOUT-", 0), 0u) << entry.path();
  }
}

// printer = QUEUE in the config file sends the job to that queue; ORV_PRINTER
// wins over it.
TEST_F(PrintInATerminal, TheConfigFileNamesTheQueueAndOrvPrinterWinsOverIt) {
  const std::string bin = dir_.file("bin");
  writeStandInSpooler(dir_, bin);
  writeConfigFile(dir_.file("config/orvante/config"),
                  "# the office printer\nprinter = office-laser\n");
  std::ofstream(dir_.file("gate")) << "open\n";
  const std::map<std::string, std::string> environment = {
      {"TZ", "UTC"}, {"PATH", bin + ":/usr/bin:/bin"}, {"XDG_CONFIG_HOME", dir_.file("config")}};
  printAndExit(environment);
  EXPECT_EQ(dir_.read("lp-arguments"), "-t\nORVANTE to-do sheet\n-d\noffice-laser\n");

  std::map<std::string, std::string> overridden = environment;
  overridden["ORV_PRINTER"] = dir_.file("printer.prn");
  std::filesystem::remove(dir_.file("lp-arguments"));
  printAndExit(overridden);
  EXPECT_FALSE(dir_.exists("lp-arguments"));
  expectForRunDay(dir_.read("printer.prn"),
                  [](const std::string& date) { return sheet(date, kBody, 10); });
}

}  // namespace
}  // namespace orvante::test
