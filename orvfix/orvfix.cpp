/*
 * Leads the user through creating missing data files on the screen and then starts orv. runOrvfix
 * finds the prefix and shows the heading; repair inspects the directory and ends early on a
 * refusal, on nothing to do or on the answer N, and otherwise createAndStartOrv reserves, creates
 * and hands over. OrvfixRun carries the prefix and the reservation through these steps, so a
 * reservation taken at the first look is still held at the hand-over. A FatalError thrown under
 * repair becomes the ending message.
 */
#include "orvfix/orvfix.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "orvfix/data_set.h"
#include "shared/console/ending_message.h"
#include "shared/exit_status.h"
#include "shared/settings/data_prefix.h"
#include "shared/store/current_file.h"
#include "shared/store/data_dir.h"
#include "shared/store/data_set.h"
#include "shared/store/future_file.h"
#include "shared/text/shown_value.h"

namespace orvante {

namespace {

inline constexpr const char* kMainProgram = "orv";
inline constexpr const char* kCreatePrompt = "Create what is missing? (Y/N) ";
inline constexpr const char* kNothingCreated = "Nothing was created.";
inline constexpr const char* kStartPrompt = "Press any key to start orv.";

// The state of one run. runOrvfix declares it outside its try block, so a reservation taken is
// still held while a FatalError is shown.
struct OrvfixRun {
  explicit OrvfixRun(Console& c) : console(c) {}
  Console& console;
  std::string prefix;
  std::string origin;  // where the prefix came from (see DataPrefix)
  std::optional<DataDirLock> lock;
};

void showWhereFrom(Console& console, const OrvfixRun& run) {
  // The origin is tested before the empty prefix, so the words for an empty CAL are reached only
  // when neither the default directory nor the config file supplied the prefix.
  if (run.origin == kXdgDataHomeVariable || run.origin == kHomeVariable) {
    console.printLine("CAL is not set: the data files belong in your data directory,");
    console.printLine("${XDG_DATA_HOME:-$HOME/.local/share}/orvante/.");
  } else if (fromConfigFile(DataPrefix{run.prefix, run.origin})) {
    console.printLine("CAL is not set: the config file names the data files,");
    // Prints what follows the first space of origin: "a b c" gives "b c". Without a space find
    // returns npos, npos + 1 wraps to 0 and the whole text is printed.
    console.printLine(run.origin.substr(run.origin.find(' ') + 1) + ".");
  } else if (run.prefix.empty()) {
    console.printLine("CAL is empty: the data files belong in the current directory.");
  } else {
    console.printLine("CAL=" + shownValue(run.prefix));
  }
}

void showHeading(Console& console, const OrvfixRun& run) {
  console.setColor(7, 0);
  console.clearScreen();
  console.printLine("ORVANTE first run and repair of the data files");
  console.endLine();
  showWhereFrom(console, run);
  console.printLine("Data directory: " + shownValue(absolutePath(dataDirectoryOf(run.prefix))));
  // A prefix that is not a directory begins the file names themselves.
  std::string stem = std::filesystem::path(run.prefix).filename().string();
  // The prefix /x/jobs/ has no last part and gets no notice; /x/jobs gives the stem "jobs".
  if (!stem.empty()) {
    const std::string setting =
        fromConfigFile(DataPrefix{run.prefix, run.origin}) ? "data" : kDataDirVariable;
    console.printLine(setting + " does not end with /, so every file name begins with \"" +
                      shownValue(stem) + "\".");
    console.printLine("For a directory of that name instead, end " + setting + " with a /.");
  }
  console.endLine();
}

// A message that ends orvfix with a failure, read before it ends.
int refuse(Console& console, const std::string& message) {
  showEndingMessage(console, message);
  return kExitFailure;
}

int refuseOtherVersion(Console& console, const DataSetFindings& findings) {
  return refuse(console, otherVersionRefusal(findings));
}

void listMissing(Console& console, const DataSetFindings& findings) {
  console.printLine("Missing:");
  if (findings.directoryMissing) console.printLine("  the data directory itself");
  if (findings.currentFileMissing) {
    console.printLine("  " + fullDataFileName(findings.prefix, kCurrentFileName) +
                      "  (the current jobs)");
  }
  if (findings.futureFile == FutureFileFinding::Missing) {
    console.printLine("  " + fullDataFileName(findings.prefix, kFutureFileName) +
                      "  (the future jobs)");
  } else if (findings.futureFile == FutureFileFinding::Empty) {
    console.printLine("  " + fullDataFileName(findings.prefix, kFutureFileName) +
                      "  (the future jobs): it is empty");
  }
  console.endLine();
}

// Y or N, in either case; Esc counts as N.
bool askYesNo(Console& console) {
  console.print(kCreatePrompt);
  // Waits through any number of other keys, with a beep for each; the answer is echoed as Y or N
  // whatever key gave it.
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

// Nothing was made: the file system is as orvfix found it.
int endWithNothingCreated(Console& console) {
  console.printLine(kNothingCreated);
  console.present();
  console.setExitMessage(kNothingCreated);
  // A declined offer counts as a failure, so a caller can tell it from files in place.
  return kExitFailure;
}

int startOrv(OrvfixRun& run) {
  run.console.printLine("Starting " + std::string(kMainProgram) + "...");
  // The reservation must be made ready before the start, because the started program takes it
  // over.
  if (run.lock) run.lock->prepareHandOver();
  std::string failure = run.console.startProgram(kMainProgram);
  // An empty string means that the program started; otherwise the files created stay and the cause
  // is shown.
  if (failure.empty()) return kExitOk;
  return refuse(run.console, "The program " + std::string(kMainProgram) +
                                 " could not be started: " + failure + ".");
}

int createAndStartOrv(OrvfixRun& run, const DataSetFindings& found) {
  std::vector<std::string> made;
  // The user may have taken a while to answer, so where no reservation was held the findings are
  // taken again, and a future file of another version that has turned up since is refused before
  // any data file is written.
  DataSetFindings findings = reserveForCreating(found, run.lock, made);
  if (findings.futureFile == FutureFileFinding::OtherVersion) {
    return refuseOtherVersion(run.console, findings);
  }
  createMissing(findings, run.console.systemDate(), run.console.systemTime());
  run.console.printLine("Created.");
  run.console.endLine();
  run.console.print(kStartPrompt);
  run.console.readKey();
  run.console.endLine();
  return startOrv(run);
}

int repair(OrvfixRun& run) {
  DataSetFindings findings = inspectReservingWhereUsed(run.prefix, run.lock);
  // Tested before anythingToCreate, which would also be true with the current file missing beside
  // a future file of another version; nothing may be offered then.
  if (findings.futureFile == FutureFileFinding::OtherVersion) {
    return refuseOtherVersion(run.console, findings);
  }
  if (!findings.anythingToCreate()) {
    run.console.printLine("Every data file is in place: there is nothing to create.");
    run.console.endLine();
    run.console.print(kEndPrompt);
    run.console.readKey();
    return kExitOk;
  }
  listMissing(run.console, findings);
  if (!askYesNo(run.console)) return endWithNothingCreated(run.console);
  return createAndStartOrv(run, findings);
}

}  // namespace

int runOrvfix(Console& console) {
  OrvfixRun run(console);
  DataPrefix where = dataPrefix(console.environmentLookup());
  run.prefix = where.prefix;
  run.origin = where.origin;
  showHeading(console, run);
  try {
    return repair(run);
  } catch (const HangUpRequested&) {
    return kExitFailure;  // nobody is left at the terminal; what was made stays
  } catch (const FatalError& error) {
    return refuse(console, error.what());
  }
}

}  // namespace orvante
