#include "orvfix/orvfix.h"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "console/ending_message.h"
#include "current_file.h"
#include "data_dir.h"
#include "future_file.h"
#include "orvfix/data_set.h"

namespace orvante {

namespace {

inline constexpr const char* kMainProgram = "orv";
inline constexpr int kStatusOk = 0;
inline constexpr int kStatusFailure = 1;
inline constexpr const char* kCreatePrompt = "Create what is missing? (Y/N) ";

struct OrvfixRun {
  explicit OrvfixRun(Console& c) : console(c) {}
  Console& console;
  std::string prefix;
  std::optional<DataDirLock> lock;
};

std::string absoluteDirectory(const std::string& directory) {
  std::error_code ignored;
  std::filesystem::path absolute = std::filesystem::absolute(directory, ignored);
  return ignored ? directory : absolute.lexically_normal().string();
}

void showHeading(Console& console, const std::string& prefix) {
  console.setColor(7, 0);
  console.clearScreen();
  console.printLine("ORVANTE first run and repair of the data files");
  console.endLine();
  if (prefix.empty()) {
    console.printLine("CAL is not set: the data files belong in the current directory.");
  } else {
    console.printLine("CAL=" + prefix);
  }
  console.printLine("Data directory: " + absoluteDirectory(dataDirectoryOf(prefix)));
  console.endLine();
}

// A message that ends orvfix with a failure, read before it ends.
int refuse(Console& console, const std::string& message) {
  showEndingMessage(console, message);
  return kStatusFailure;
}

int refuseOtherVersion(Console& console, const DataSetFindings& findings) {
  std::string path = dataPath(findings.prefix, kFutureFileName);
  std::string what = findings.futureTag.empty()
                         ? "is too short to hold its header record"
                         : "carries the tag \"" + findings.futureTag + "\" where \"" +
                               kFutureVersionTag + "\" belongs";
  return refuse(console, path + " holds future jobs that this version cannot read: it " + what +
                             ". orvfix does not convert such a file; nothing was changed.");
}

void listMissing(Console& console, const DataSetFindings& findings) {
  console.printLine("Missing:");
  if (findings.directoryMissing) console.printLine("  the data directory itself");
  if (findings.currentFileMissing) {
    console.printLine("  " + std::string(kCurrentFileName) + "  (the current jobs)");
  }
  if (findings.futureFile == FutureFileFinding::Missing) {
    console.printLine("  " + std::string(kFutureFileName) + "  (the future jobs)");
  } else if (findings.futureFile == FutureFileFinding::Empty) {
    console.printLine("  " + std::string(kFutureFileName) + "  (the future jobs): it is empty");
  }
  console.endLine();
}

// Y or N, in either case; Esc counts as N.
bool askYesNo(Console& console) {
  console.print(kCreatePrompt);
  for (;;) {
    Key key = console.readKey();
    char answer = static_cast<char>(key.ch);
    if (answer == 'Y' || answer == 'y') {
      console.printLine("Y");
      return true;
    }
    if (answer == 'N' || answer == 'n' || key.ch == kEscape) {
      console.printLine("N");
      return false;
    }
    console.beep();
  }
}

// Takes the data directory's reservation and clears away what cut-off saves
// left in it.
void reserve(OrvfixRun& run) {
  run.lock.emplace(DataDirLock::acquire(run.prefix));
  removeInterruptedSaves(run.prefix);
}

// Makes the directory if it is missing and takes its reservation, then looks
// again: what is missing now is what gets created.
DataSetFindings reserveForCreating(OrvfixRun& run, const DataSetFindings& findings) {
  if (run.lock) return findings;
  if (findings.directoryMissing) createDataDirectory(findings);
  reserve(run);
  return inspectDataSet(run.prefix);
}

int startOrv(OrvfixRun& run) {
  run.console.printLine("Starting " + std::string(kMainProgram) + "...");
  if (run.lock) run.lock->prepareHandOver();
  std::string failure = run.console.startProgram(kMainProgram);
  if (failure.empty()) return kStatusOk;
  return refuse(run.console, "The program " + std::string(kMainProgram) +
                                 " could not be started: " + failure + ".");
}

int createAndStartOrv(OrvfixRun& run, const DataSetFindings& found) {
  DataSetFindings findings = reserveForCreating(run, found);
  if (findings.futureFile == FutureFileFinding::OtherVersion) {
    return refuseOtherVersion(run.console, findings);
  }
  createMissing(findings, run.console.systemDate(), run.console.systemTime());
  run.console.printLine("Created.");
  return startOrv(run);
}

int repair(OrvfixRun& run) {
  DataSetFindings findings = inspectDataSet(run.prefix);
  if (!findings.directoryMissing) {
    reserve(run);
    findings = inspectDataSet(run.prefix);
  }
  if (findings.futureFile == FutureFileFinding::OtherVersion) {
    return refuseOtherVersion(run.console, findings);
  }
  if (!findings.anythingToCreate()) {
    run.console.printLine("Every data file is in place: there is nothing to create.");
    run.console.endLine();
    run.console.print(kEndPrompt);
    run.console.readKey();
    return kStatusOk;
  }
  listMissing(run.console, findings);
  if (!askYesNo(run.console)) {
    run.console.printLine("Nothing was created.");
    run.console.present();
    return kStatusOk;
  }
  return createAndStartOrv(run, findings);
}

}  // namespace

int runOrvfix(Console& console) {
  OrvfixRun run(console);
  run.prefix = console.environment(kDataDirVariable);
  showHeading(console, run.prefix);
  try {
    return repair(run);
  } catch (const HangUpRequested&) {
    return kStatusFailure;  // the question went unanswered: nothing was created
  } catch (const FatalError& error) {
    return refuse(console, error.what());
  }
}

}  // namespace orvante
