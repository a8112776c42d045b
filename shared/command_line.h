// Running a program of the suite without its screens: the options of such a
// run, what it works with (the data directory, the clock, standard output
// and error), and the exit status it ends with (exit_status.h).
#pragma once

#include <initializer_list>
#include <map>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "shared/dates/dates.h"
#include "shared/exit_status.h"
#include "shared/store/data_dir.h"
#include "shared/store/data_set.h"

namespace orvante {

// An option a program takes: "--name", with a value ("--name VALUE" or
// "--name=VALUE") or without one; a repeatable one may be given more than once.
// One that takes several values takes its value and then each argument after
// it that is no option ("--done 3 5 8"), all of them its values in order.
struct OptionSpec {
  const char* name;  // without the leading "--"
  bool takesValue = false;
  bool repeatable = false;
  bool severalValues = false;
};

// Wrong arguments; the message says which and why.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class ParsedOptions {
 public:
  bool has(std::string_view name) const { return values_.count(std::string(name)) != 0; }
  // The value of an option given once (empty when it was not given).
  std::string value(std::string_view name) const;
  // Every value of a repeatable option, in the order given.
  const std::vector<std::string>& values(std::string_view name) const;
  void add(const std::string& name, std::string value) {
    values_[name].push_back(std::move(value));
  }
  // Every option given, by name, with its values in order.
  const std::map<std::string, std::vector<std::string>>& all() const { return values_; }

 private:
  std::map<std::string, std::vector<std::string>> values_;
};

// Reads the arguments (argv without the program name) against the table.
// Throws UsageError for an unknown option, a value missing or given to an
// option that takes none, an option repeated that may be given once, and an
// argument that is no option.
ParsedOptions parseOptions(std::span<const std::string> arguments,
                           std::span<const OptionSpec> table);

// Refuses options that may only go with another: for each name of
// dependents that was given, UsageError unless required was given too.
void requireWith(const ParsedOptions& options, std::string_view required,
                 std::initializer_list<const char*> dependents);

// What a run without the screens works with.
struct CommandContext {
  std::string dataPrefix;  // the CAL value
  std::string systemDate;  // MM-DD-YYYY, local time
  std::string systemTime;  // HH:MM:SS, local time
  std::string utcStamp;    // YYYYMMDDTHHMMSSZ, the same moment in UTC
  std::ostream& out;
  std::ostream& err;
  // Set by a command once its change is in the data files: output that then
  // cannot be written no longer makes the run a failure, which would say
  // that nothing was written.
  bool changedFiles = false;
  // Where a run keeps what the next run of the same user needs (the job
  // numbers orv --list gave): runStateDirectoryPath (user_settings.h); empty
  // where there is none, and then nothing is kept.
  std::string runStateDirectory = {};
};

// Refuses a run on a data set that is not there yet, or lacks its future
// file, with the remedy that works: starting orv, which (through orvfix)
// asks before it makes what is missing; before the run reads or takes
// anything. Throws FatalError.
void requireDataSet(const std::string& prefix, DataSetNeed need);

// Today as the command's date gives it, for a change that dates what it
// writes. A day that is none (an ORVANTE_DATE such as 13-45-2026) would be
// a date no reader takes: FatalError, ending in nothingDone ("Nothing was
// added.").
Today todayForChange(const CommandContext& context, const char* nothingDone);

// The context of a real run: CAL from the environment, the system clock,
// standard output and standard error.
CommandContext systemCommandContext();

// A command of a run without the screens. It reports refusals and failures
// by throwing UsageError or FatalError (data_dir.h); what it returns is the
// exit status.
using CommandBody = int (*)(const ParsedOptions& options, CommandContext& context);

// Parses the arguments and runs the command; a refusal or failure is written
// to context.err as "program: message" and ends in kExitUsage or
// kExitFailure. Output that cannot be written (a full disk, a closed pipe)
// is a failure too, unless the command had changed the data files already:
// that is said on context.err, and the status stays the command's.
int runCommand(const char* program, std::span<const std::string> arguments,
               std::span<const OptionSpec> table, CommandBody body, CommandContext& context);

// The arguments of main without the program name.
std::vector<std::string> argumentsOf(int argc, char** argv);
// Whether -h or --help is among the options (before a "--").
bool asksForHelp(std::span<const std::string> arguments);
// Whether the arguments are only --help (-h) or only --version (or the
// beginning of either), which every program answers itself.
bool isHelpOrVersion(std::span<const std::string> arguments);

}  // namespace orvante
