#include "orv/cli/shell_commands.h"

#include <functional>
#include <optional>
#include <vector>

#include "orv/cli/listed_numbers.h"
#include "orv/cli/quick_capture.h"
#include "orv/cli/shell_changes.h"
#include "shared/store/data_dir.h"
#include "shared/store/data_set.h"
#include "shared/store/history_file.h"
#include "shared/text/text_export.h"

namespace orvante {
namespace {

// The change made on the data set as opened for it.
using MakeChange = std::function<ShellChange(DataSetForChange& set, const ShellDataSet& ground)>;
// What follows the change once it is made in the files.
using AfterChange = std::function<void(DataSetForChange& set, ShellChange& shell)>;

Today checkedToday(const CommandContext& context) {
  Today today = todayFromSystemDate(context.systemDate);
  // A day that is none (an ORVANTE_DATE such as 13-45-2026) would be a
  // completion date no reader takes.
  if (today.key == kNoDateKey) {
    throw FatalError("today's date " + context.systemDate +
                     " (ORVANTE_DATE or the clock) is not a date. Nothing was written.");
  }
  return today;
}

// What --list kept of its numbers, read before the reservation is taken: a
// damaged file is refused before anything else is done.
std::optional<RecordedListing> keptListing(const CommandContext& context) {
  return recordedListing(context.runStateDirectory, context.dataPrefix);
}

// One number only (--edit, --defer): its value.
int jobNumberGiven(const ParsedOptions& options, const std::string& name) {
  return jobNumbersGiven("--" + name, options.values(name)).front();
}

// The reservation taken and the data set recovered and loaded, the change
// made and committed, then the confirmation. A change decided but left in
// the journal (the next start makes it) is confirmed too, with why.
int runShellChange(CommandContext& context, DataSetNeed need, const MakeChange& make,
                   const AfterChange& after = {}) {
  const Today today = checkedToday(context);
  const std::string& prefix = context.dataPrefix;
  requireDataSet(prefix, need);
  std::optional<DataDirLock> lock;
  DataSetForChange set = openDataSetForChange(prefix, lock, {.need = need});
  ShellChange shell =
      make(set, ShellDataSet{set.jobs, set.ids, today, context.systemDate, context.systemTime});
  try {
    commitShellChange(prefix, shell, set.ids);
  } catch (const ChangePending& pending) {
    context.changedFiles = true;
    context.out << shell.confirmation;
    context.err << "orv: " << pending.what() << '\n';
    return kExitOk;
  }
  context.changedFiles = true;
  context.out << shell.confirmation;
  if (after) after(set, shell);
  return kExitOk;
}

}  // namespace

int doneJobsFromCommandLine(const ParsedOptions& options, CommandContext& context) {
  const std::vector<int> numbers = jobNumbersGiven("--done", options.values("done"));
  const std::optional<RecordedListing> listing = keptListing(context);
  std::optional<HistoryFile> history;  // counts the records appended once they are decided
  return runShellChange(
      context, DataSetNeed::CurrentJobs, [&](DataSetForChange& set, const ShellDataSet& ground) {
        std::vector<int> slots = slotsOfNumbers(set.jobs, numbers, listing);
        history.emplace(HistoryFile::OpenHistory(dataPath(context.dataPrefix, kHistoryFileName)));
        return jobsDone(ground, *history, slots);
      });
}

int deleteJobsFromCommandLine(const ParsedOptions& options, CommandContext& context) {
  const std::vector<int> numbers = jobNumbersGiven("--delete", options.values("delete"));
  const std::optional<RecordedListing> listing = keptListing(context);
  return runShellChange(context, DataSetNeed::CurrentJobs,
                        [&](DataSetForChange& set, const ShellDataSet& ground) {
                          return jobsDeleted(ground, slotsOfNumbers(set.jobs, numbers, listing));
                        });
}

int editJobFromCommandLine(const ParsedOptions& options, CommandContext& context) {
  const int number = jobNumberGiven(options, "edit");
  if (!options.has("text") && !options.has("priority") && !options.has("function")) {
    throw UsageError("--edit: give what to change: --text, --priority or --function");
  }
  JobCorrection correction;
  StoredDescription text;
  if (options.has("text")) {
    text = storedDescription("--text", options.value("text"));
    correction.description = text.text;
  }
  if (options.has("priority")) correction.priority = priorityNamed(options.value("priority"));
  const std::optional<RecordedListing> listing = keptListing(context);
  return runShellChange(
      context, DataSetNeed::CurrentJobs,
      [&](DataSetForChange& set, const ShellDataSet& ground) {
        int slot = slotsOfNumbers(set.jobs, {number}, listing).front();
        if (options.has("function")) {
          correction.functionSlot = functionSlotNamed(set.jobs, options.value("function"));
        }
        return jobCorrected(ground, slot, correction);
      },
      [&](DataSetForChange&, ShellChange&) {
        // Said only once the change is made: a refusal after the cut keeps nothing.
        if (!text.cut) return;
        context.err << "orv: the description is longer than 55 characters; kept: \""
                    << textFromCodePage437(trimRight(text.text)) << "\"\n";
      });
}

int deferJobFromCommandLine(const ParsedOptions& options, CommandContext& context) {
  const int number = jobNumberGiven(options, "defer");
  const std::optional<CalendarDate> due = dueFrom(options);
  if (!due) throw UsageError("--defer needs --due");  // the command line sees to it first
  const std::optional<RecordedListing> listing = keptListing(context);
  return runShellChange(
      context, DataSetNeed::CurrentAndFutureJobs,
      [&](DataSetForChange& set, const ShellDataSet& ground) {
        int slot = slotsOfNumbers(set.jobs, {number}, listing).front();
        return jobDeferred(ground, *set.future, slot, *due);
      },
      [&](DataSetForChange& set, ShellChange& shell) {
        // The header as at orv's exit. The job is deferred whatever comes of
        // it: the next start brings the header up to date as well.
        try {
          maintainFutureFile(*set.future, &shell.ids);
        } catch (const FatalError& error) {
          context.err << "orv: the job is deferred, but the future-jobs file's header may not "
                         "be up to date ("
                      << error.what() << "); orv does it at its next start\n";
        }
      });
}

int newFunctionFromCommandLine(const ParsedOptions& options, CommandContext& context) {
  std::string name;
  try {
    name = textToCodePage437(options.value("new-function"));
  } catch (const TextConversionError& error) {
    throw UsageError(std::string("--new-function: ") + error.what());
  }
  return runShellChange(
      context, DataSetNeed::CurrentJobs,
      [&](DataSetForChange&, const ShellDataSet& ground) { return functionNamed(ground, name); });
}

}  // namespace orvante
