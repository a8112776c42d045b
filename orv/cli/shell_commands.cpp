#include "orv/cli/shell_commands.h"

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "orv/cli/listed_numbers.h"
#include "orv/cli/quick_capture.h"
#include "orv/cli/session_handover.h"
#include "orv/cli/shell_changes.h"
#include "shared/store/data_dir.h"
#include "shared/store/data_set.h"
#include "shared/store/history_file.h"
#include "shared/text/text_export.h"

namespace orvante {
namespace {

// The setting a change handed to the session carries for the numbers: the
// rows --list showed last (listed_numbers.h), missing when none is kept.
constexpr const char* kListingSettingName = "listed";

// What a change is made on: the data set as the command opened it under
// the reservation, or as the open session holds it.
struct ChangeGround {
  const CurrentJobs& jobs;
  ShellDataSet set;
  std::function<HistoryFile&()> history;  // opened at its first need
  FutureFile* future;                     // open when the command needs it
};

// One command: what it needs, its change, what is said once the change is
// made beside the confirmation (a warning), and the upkeep that follows it
// (the session leaves that to its exit, as after its own changes).
struct ShellCommand {
  const char* name;  // its option, without "--"
  DataSetNeed need = DataSetNeed::CurrentJobs;
  std::function<ShellChange(const ChangeGround&)> make;
  std::function<void(CommandContext&)> said = {};
  std::function<void(FutureFile&, ShellChange&, CommandContext&)> upkeep = {};
};

// A completion or entry date of a day that is none no reader takes.
Today checkedToday(const CommandContext& context) {
  return todayForChange(context, "Nothing was written.");
}

// What --list kept of its numbers, read before the reservation is taken: a
// damaged file is refused before anything else is done.
std::optional<RecordedListing> keptListing(const CommandContext& context) {
  return recordedListing(context.runStateDirectory, context.dataPrefix);
}

// The listing a change handed to the session carries.
std::optional<RecordedListing> carriedListing(const SessionRun& run) {
  auto setting = run.settings.find(kListingSettingName);
  if (setting == run.settings.end()) return std::nullopt;
  std::optional<RecordedListing> listing = listingFromText(setting->second);
  if (!listing) {
    throw FatalError(
        "the request reached the orv session with its job numbers damaged. Nothing "
        "was written.");
  }
  return listing;
}

// One number only (--edit, --defer): its value.
int jobNumberGiven(const ParsedOptions& options, const std::string& name) {
  return jobNumbersGiven("--" + name, options.values(name)).front();
}

// The reservation taken and the data set recovered and loaded, the change
// made and committed, then the confirmation. A change decided but left in
// the journal (the next start makes it) is confirmed too, with why.
int changeHere(const ShellCommand& command, CommandContext& context) {
  const Today today = checkedToday(context);
  const std::string& prefix = context.dataPrefix;
  std::optional<DataDirLock> lock;
  DataSetForChange set = openDataSetForChange(prefix, lock, {.need = command.need});
  std::optional<HistoryFile> history;  // counts the records appended once they are decided
  const ChangeGround ground{
      set.jobs, ShellDataSet{set.jobs, set.ids, today, context.systemDate, context.systemTime},
      [&]() -> HistoryFile& {
        if (!history) history.emplace(HistoryFile::OpenHistory(dataPath(prefix, kHistoryFileName)));
        return *history;
      },
      set.future ? &*set.future : nullptr};
  ShellChange shell = command.make(ground);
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
  if (command.said) command.said(context);
  if (command.upkeep) command.upkeep(*set.future, shell, context);
  return kExitOk;
}

// The confirmation of a change the session made: its last line says so.
std::string handedConfirmation(const std::string& confirmation) {
  std::string text = confirmation;
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text + kHandedToSession + '\n';
}

// The same change made on what the session holds, refused the same way
// before anything changes; its state then follows the change as saved.
int changeInSession(const ShellCommand& command, SessionRun& run) {
  OrvState& state = run.state;
  CommandContext& context = run.context;
  const Today today = checkedToday(context);
  if (command.need == DataSetNeed::CurrentAndFutureJobs && !state.future) {
    throw FatalError("the orv session has no future file open. Nothing was written.");
  }
  const ChangeGround ground{
      state.jobs,
      ShellDataSet{state.jobs, state.ids, today, context.systemDate, context.systemTime},
      [&]() -> HistoryFile& {
        if (!state.history) {
          state.history.emplace(HistoryFile::OpenHistory(state.path(kHistoryFileName)));
        }
        return *state.history;
      },
      state.future ? &*state.future : nullptr};
  ShellChange shell = command.make(ground);
  context.out << handedConfirmation(shell.confirmation);
  if (command.said) command.said(context);
  CurrentJobs before = state.jobs;
  state.jobs = shell.jobs;
  state.jobs.unsavedChanges = true;
  try {
    run.commit(shell.change, shell.ids);
  } catch (const ChangeNotMade&) {
    state.jobs = before;
    throw;
  }
  state.futureList.loaded = false;
  return kExitOk;
}

// Here, or in the orv session open on the data directory, with the listing
// the numbers refer to.
int changeHereOrInOpenSession(const ShellCommand& command, const ParsedOptions& options,
                              const std::optional<RecordedListing>& listing,
                              CommandContext& context) {
  checkedToday(context);
  requireDataSet(context.dataPrefix, command.need);
  std::map<std::string, std::string> settings;
  if (listing) settings[kListingSettingName] = listingText(*listing);
  return changeHereOrInSession(context, command.name, options, settings,
                               [&] { return changeHere(command, context); });
}

ShellCommand doneCommand(const ParsedOptions& options,
                         const std::optional<RecordedListing>& listing) {
  const std::vector<int> numbers = jobNumbersGiven("--done", options.values("done"));
  return {"done", DataSetNeed::CurrentJobs, [numbers, listing](const ChangeGround& ground) {
            std::vector<int> slots = slotsOfNumbers(ground.jobs, numbers, listing);
            return jobsDone(ground.set, ground.history(), slots);
          }};
}

ShellCommand deleteCommand(const ParsedOptions& options,
                           const std::optional<RecordedListing>& listing) {
  const std::vector<int> numbers = jobNumbersGiven("--delete", options.values("delete"));
  return {"delete", DataSetNeed::CurrentJobs, [numbers, listing](const ChangeGround& ground) {
            return jobsDeleted(ground.set, slotsOfNumbers(ground.jobs, numbers, listing));
          }};
}

// Refusals that need no file come first, then the listing is read.
struct EditGiven {
  int number = 0;
  JobCorrection correction;
  StoredDescription text;
};

EditGiven editGiven(const ParsedOptions& options) {
  EditGiven given;
  given.number = jobNumberGiven(options, "edit");
  if (!options.has("text") && !options.has("priority") && !options.has("function")) {
    throw UsageError("--edit: give what to change: --text, --priority or --function");
  }
  if (options.has("text")) {
    given.text = storedDescription("--text", options.value("text"));
    given.correction.description = given.text.text;
  }
  if (options.has("priority")) {
    given.correction.priority = priorityNamed(options.value("priority"));
  }
  return given;
}

ShellCommand editCommand(const ParsedOptions& options, const EditGiven& given,
                         const std::optional<RecordedListing>& listing) {
  std::optional<std::string> function;
  if (options.has("function")) function = options.value("function");
  return {"edit", DataSetNeed::CurrentJobs,
          [given, function, listing](const ChangeGround& ground) {
            int slot = slotsOfNumbers(ground.jobs, {given.number}, listing).front();
            JobCorrection correction = given.correction;
            if (function) correction.functionSlot = functionSlotNamed(ground.jobs, *function);
            return jobCorrected(ground.set, slot, correction);
          },
          [text = given.text](CommandContext& context) {
            // Said only once the change is made: a refusal after the cut keeps nothing.
            if (!text.cut) return;
            context.err << "orv: the description is longer than 55 characters; kept: \""
                        << textFromCodePage437(trimRight(text.text)) << "\"\n";
          }};
}

ShellCommand deferCommand(const ParsedOptions& options,
                          const std::optional<RecordedListing>& listing) {
  const int number = jobNumberGiven(options, "defer");
  const std::optional<CalendarDate> due = dueFrom(options);
  if (!due) throw UsageError("--defer needs --due");  // the command line sees to it first
  return {"defer",
          DataSetNeed::CurrentAndFutureJobs,
          [number, due, listing](const ChangeGround& ground) {
            int slot = slotsOfNumbers(ground.jobs, {number}, listing).front();
            return jobDeferred(ground.set, *ground.future, slot, *due);
          },
          {},
          [](FutureFile& future, ShellChange& shell, CommandContext& context) {
            // The header as at orv's exit. The job is deferred whatever comes of
            // it: the next start brings the header up to date as well.
            try {
              maintainFutureFile(future, &shell.ids);
            } catch (const FatalError& error) {
              context.err << "orv: the job is deferred, but the future-jobs file's header may "
                             "not be up to date ("
                          << error.what() << "); orv does it at its next start\n";
            }
          }};
}

ShellCommand newFunctionCommand(const ParsedOptions& options) {
  std::string name;
  try {
    name = textToCodePage437(options.value("new-function"));
  } catch (const TextConversionError& error) {
    throw UsageError(std::string("--new-function: ") + error.what());
  }
  return {"new-function", DataSetNeed::CurrentJobs,
          [name](const ChangeGround& ground) { return functionNamed(ground.set, name); }};
}

}  // namespace

int doneJobsFromCommandLine(const ParsedOptions& options, CommandContext& context) {
  jobNumbersGiven("--done", options.values("done"));  // refused before the listing is read
  const std::optional<RecordedListing> listing = keptListing(context);
  return changeHereOrInOpenSession(doneCommand(options, listing), options, listing, context);
}

int deleteJobsFromCommandLine(const ParsedOptions& options, CommandContext& context) {
  jobNumbersGiven("--delete", options.values("delete"));
  const std::optional<RecordedListing> listing = keptListing(context);
  return changeHereOrInOpenSession(deleteCommand(options, listing), options, listing, context);
}

int editJobFromCommandLine(const ParsedOptions& options, CommandContext& context) {
  const EditGiven given = editGiven(options);
  const std::optional<RecordedListing> listing = keptListing(context);
  return changeHereOrInOpenSession(editCommand(options, given, listing), options, listing, context);
}

int deferJobFromCommandLine(const ParsedOptions& options, CommandContext& context) {
  jobNumberGiven(options, "defer");  // the refusals that need no file first
  dueFrom(options);
  const std::optional<RecordedListing> listing = keptListing(context);
  return changeHereOrInOpenSession(deferCommand(options, listing), options, listing, context);
}

int newFunctionFromCommandLine(const ParsedOptions& options, CommandContext& context) {
  return changeHereOrInOpenSession(newFunctionCommand(options), options, std::nullopt, context);
}

int doneJobsInSession(SessionRun& run) {
  return changeInSession(doneCommand(run.options, carriedListing(run)), run);
}

int deleteJobsInSession(SessionRun& run) {
  return changeInSession(deleteCommand(run.options, carriedListing(run)), run);
}

int editJobInSession(SessionRun& run) {
  const EditGiven given = editGiven(run.options);
  return changeInSession(editCommand(run.options, given, carriedListing(run)), run);
}

int deferJobInSession(SessionRun& run) {
  return changeInSession(deferCommand(run.options, carriedListing(run)), run);
}

int newFunctionInSession(SessionRun& run) {
  return changeInSession(newFunctionCommand(run.options), run);
}

}  // namespace orvante
