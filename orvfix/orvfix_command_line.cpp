/*
 * Creates the missing data files from the command line, with no questions. orvfixCommandLine
 * gathers the arguments and the context, runOrvfixCommandLine sorts out the runs that belong
 * elsewhere, and runCommand is given createWhatIsMissing for the work. Faults are checked twice,
 * before the directory is made and again under the reservation, and what was created is reported
 * only after the step that made it.
 */
#include "orvfix/orvfix_command_line.h"

#include <array>
#include <optional>
#include <vector>

#include "orvfix/data_set.h"
#include "shared/store/current_file.h"
#include "shared/store/data_dir.h"
#include "shared/store/future_file.h"

namespace orvante {

const char* const kOrvfixCommandLineHelp =
    "Without the screen (for scripts, dotfiles and containers):\n"
    "  orvfix --yes\n"
    "\n"
    "  --yes          create what is missing, as the answer Y does, without\n"
    "                 asking and without starting orv; one line for each\n"
    "                 directory and file created, with its full name, or one\n"
    "                 saying that nothing is missing\n"
    "\n"
    "--yes never changes a file that holds data: a damaged one, or a future jobs\n"
    "file of another version, ends it before anything is written.\n"
    "Exit status: 0 created or nothing missing, 1 refused or failed (a directory\n"
    "in use among them), 2 wrong arguments.\n";

namespace {

// The outer braces are the std::array, the next its inner array, the innermost the one OptionSpec.
constexpr std::array<OptionSpec, 1> kOrvfixOptions = {{{"yes"}}};

// The same two cases in which createMissing writes the future file; the two must agree or the
// report would be wrong.
bool futureFileToCreate(const DataSetFindings& findings) {
  return findings.futureFile == FutureFileFinding::Missing ||
         findings.futureFile == FutureFileFinding::Empty;
}

void refuseFaults(const DataSetFindings& findings) {
  if (std::optional<std::string> fault = faultOfPresentFiles(findings)) throw FatalError(*fault);
}

// One line for each data file created, the current jobs first.
void reportFilesCreated(const DataSetFindings& findings, std::ostream& out) {
  // Works from the findings taken before the creation: a new look would find nothing missing and
  // report nothing.
  if (findings.currentFileMissing) {
    out << "Created file " << fullDataFileName(findings.prefix, kCurrentFileName)
        << " (the current jobs, none yet)\n";
  }
  if (futureFileToCreate(findings)) {
    out << "Created file " << fullDataFileName(findings.prefix, kFutureFileName)
        << " (the future jobs, none yet"
        << (findings.futureFile == FutureFileFinding::Empty ? "; it was an empty file)\n" : ")\n");
  }
}

// The answer Y without the question: the faults refused as the files stand
// (recovered first where a program of the suite has been), then, under the
// reservation, the directory made, the files looked at again and created.
int createWhatIsMissing(const ParsedOptions&, CommandContext& context) {
  // Once taken, the reservation is held until the return, so the files are created and reported
  // under it.
  std::optional<DataDirLock> lock;
  DataSetFindings findings = inspectReservingWhereUsed(context.dataPrefix, lock);
  refuseFaults(findings);
  if (!findings.anythingToCreate()) {
    context.out << "Every data file is in place in " << absolutePath(findings.directory)
                << ": there is nothing to create.\n";
    return kExitOk;
  }
  std::vector<std::string> made;
  findings = reserveForCreating(findings, lock, made);
  for (const std::string& directory : made) {
    context.out << "Created directory " << directory << "\n";
  }
  // Set before the second check, which can throw: directories already made count as a change even
  // then.
  context.changedFiles = !made.empty();
  // Files may have appeared between the first look and the reservation.
  refuseFaults(findings);
  createMissing(findings, context.systemDate, context.systemTime);
  context.changedFiles = true;
  reportFilesCreated(findings, context.out);
  return kExitOk;
}

}  // namespace

int runOrvfixCommandLine(std::span<const std::string> arguments, CommandContext& context) {
  if (arguments.empty() || isHelpOrVersion(arguments)) return kNotACommandLineRun;
  return runCommand("orvfix", arguments, kOrvfixOptions, createWhatIsMissing, context);
}

int orvfixCommandLine(int argc, char** argv) {
  std::vector<std::string> arguments = argumentsOf(argc, argv);
  CommandContext context = systemCommandContext();
  return runOrvfixCommandLine(arguments, context);
}

}  // namespace orvante
