/*
 * Turns the arguments of a run without screens into named values, runs a command on them and makes
 * an exit status of the result. runCommand drives the path: parseOptions matches the arguments
 * against the program's table and fills a ParsedOptions, the command body reads that together with
 * the CommandContext, and refusals travel as exceptions that are caught and reported in one place.
 * requireDataSet and todayForChange refuse by throwing, so they belong before the first change a
 * command makes. Questions for help or the version are recognized from the raw arguments, without
 * a table.
 */
#include "shared/command_line.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>

#include "shared/console/terminal_backend.h"
#include "shared/settings/data_prefix.h"
#include "shared/settings/user_settings.h"
#include "shared/store/current_file.h"
#include "shared/store/data_dir.h"
#include "shared/store/future_file.h"
#include "shared/store/recovery.h"
#include "shared/text/nearest_name.h"
#include "shared/text/shown_value.h"

namespace orvante {
namespace {

constexpr std::string_view kOptionLead = "--";
constexpr std::string_view kShortHelp = "-h";
constexpr std::string_view kLongHelp = "--help";
constexpr std::string_view kHelpName = "help";
constexpr std::string_view kVersionName = "version";

std::string optionText(std::string_view name) {
  return std::string(kOptionLead) + std::string(name);
}

// The option named, or the one option the name begins (--fut for
// --future); nothing when there is none. A beginning that several options
// share is refused, naming them.
const OptionSpec* findOption(std::span<const OptionSpec> table, std::string_view name) {
  // Beginnings are collected instead of returned at once, because an exact name later in the table
  // must still win: with "done-all" and "done" in the table, --done means done and is not
  // ambiguous.
  std::vector<const OptionSpec*> begun;
  for (const OptionSpec& spec : table) {
    std::string_view known = spec.name;
    if (name == known) return &spec;
    // An empty name, as "--=x" leaves, would begin every option; it is kept out here and ends as
    // an unknown option.
    if (!name.empty() && known.starts_with(name)) begun.push_back(&spec);
  }
  if (begun.empty()) return nullptr;
  if (begun.size() == 1) return begun.front();
  std::string candidates;
  for (const OptionSpec* spec : begun) {
    candidates += (candidates.empty() ? "" : ", ") + optionText(spec->name);
  }
  throw UsageError("option '" + optionText(name) + "' is ambiguous: " + candidates);
}

// " (did you mean --list?)" for the known option nearest to name, or empty.
std::string suggestion(std::string_view name, std::span<const OptionSpec> table) {
  // Help and version are offered even when the program's table does not list them.
  std::vector<std::string_view> names = {kHelpName, kVersionName};
  for (const OptionSpec& spec : table) names.push_back(spec.name);
  std::string nearest = nearestName(name, names);
  if (nearest.empty()) return "";
  return "; did you mean " + optionText(nearest) + "?";
}

UsageError unexpectedArgument(std::string_view argument) {
  return UsageError("unexpected argument '" + std::string(argument) +
                    "' (a text with spaces goes in quotes after its option)");
}

std::string timeText(const std::tm& moment, const char* format) {
  char text[32];
  // The longest format used here gives 16 characters. strftime returns 0 for a text that does not
  // fit, which would make the result empty.
  std::size_t length = std::strftime(text, sizeof text, format, &moment);
  return std::string(text, length);
}

}  // namespace

// An option that takes no value is stored with an empty one, so an empty result does not tell
// whether the option was given; has() does.
std::string ParsedOptions::value(std::string_view name) const {
  auto found = values_.find(std::string(name));
  return found == values_.end() || found->second.empty() ? std::string() : found->second.front();
}

const std::vector<std::string>& ParsedOptions::values(std::string_view name) const {
  // The function returns a reference, so the empty answer needs an object that outlives the call.
  static const std::vector<std::string> kNone;
  auto found = values_.find(std::string(name));
  return found == values_.end() ? kNone : found->second;
}

ParsedOptions parseOptions(std::span<const std::string> arguments,
                           std::span<const OptionSpec> table) {
  ParsedOptions options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string_view argument = arguments[i];
    if (argument == kOptionLead) {
      // The end of the options: what follows would be operands, which no
      // program of the suite takes.
      if (i + 1 < arguments.size()) throw unexpectedArgument(arguments[i + 1]);
      // A "--" as the last argument ends the options and is otherwise ignored.
      break;
    }
    if (argument == kShortHelp) argument = kLongHelp;
    if (!argument.starts_with(kOptionLead)) {
      // A single dash before a word is taken for a mistyped option, and the suggestion is sought
      // for the word without the dash. A lone "-" is reported as an unexpected argument instead.
      if (argument.size() > 1 && argument.front() == '-') {
        throw UsageError("unknown option '" + std::string(argument) + "'" +
                         suggestion(argument.substr(1), table));
      }
      throw unexpectedArgument(argument);
    }
    std::string_view name = argument.substr(kOptionLead.size());
    std::string_view inlineValue;
    bool hasInlineValue = false;
    // Only the first "=" divides, so "--note=a=b" has the name "note" and the value "a=b". The
    // split must come before the lookup, which knows bare names only.
    if (std::size_t equals = name.find('='); equals != std::string_view::npos) {
      inlineValue = name.substr(equals + 1);
      name = name.substr(0, equals);
      hasInlineValue = true;
    }
    const OptionSpec* spec = findOption(table, name);
    if (spec == nullptr) {
      throw UsageError("unknown option '" + optionText(name) + "'" + suggestion(name, table));
    }
    // From here on the full name from the table counts, so --fut and --future are one option to
    // the repeat check and to the command.
    name = spec->name;
    if (options.has(name) && !spec->repeatable) {
      throw UsageError(optionText(name) + " is given more than once");
    }
    std::string value;
    if (hasInlineValue) {
      if (!spec->takesValue) throw UsageError(optionText(name) + " takes no value");
      value = std::string(inlineValue);
    } else if (spec->takesValue) {
      if (i + 1 >= arguments.size()) throw UsageError(optionText(name) + " needs a value");
      // The next argument is the value whatever it looks like, even with a leading dash; the
      // increment keeps the loop from reading it again as an option.
      value = arguments[++i];
    }
    // An option without a value is added too, with an empty string, since has() goes by the
    // presence of the name.
    options.add(std::string(name), std::move(value));
    // Further values bypass the repeat check, so "--done 3 5 8" stores three values for an option
    // that may be given once. A later value cannot begin with a dash, because that ends the list.
    while (spec->severalValues && i + 1 < arguments.size() && !arguments[i + 1].starts_with('-')) {
      options.add(std::string(name), arguments[++i]);
    }
  }
  return options;
}

// The first dependent in the order of the list is the one named in the message; the others are not
// looked at after it.
void requireWith(const ParsedOptions& options, std::string_view required,
                 std::initializer_list<const char*> dependents) {
  if (options.has(required)) return;
  for (const char* name : dependents) {
    if (options.has(name)) {
      throw UsageError(optionText(name) + " goes with " + optionText(required));
    }
  }
}

void requireDataSet(const std::string& prefix, DataSetNeed need) {
  std::error_code ignored;
  std::string current = jobFileToRead(prefix, kCurrentFileName);
  // With an error code exists does not throw; a path that cannot be examined counts as not there.
  if (!std::filesystem::exists(current, ignored)) {
    throw FatalError("no data set yet (" + shownValue(current) +
                     " does not exist): start orv to create one; it asks first");
  }
  if (need == DataSetNeed::CurrentJobs) return;
  std::string future = jobFileToRead(prefix, kFutureFileName);
  if (!std::filesystem::exists(future, ignored)) {
    throw FatalError(shownValue(future) +
                     " does not exist: start orv to have an empty one made; it asks first");
  }
}

Today todayForChange(const CommandContext& context, const char* nothingDone) {
  Today today = todayFromSystemDate(context.systemDate);
  if (today.key == kNoDateKey) {
    throw FatalError("today's date " + context.systemDate +
                     " (ORVANTE_DATE or the clock) is not a date. " + nothingDone);
  }
  return today;
}

CommandContext systemCommandContext() {
  // The clock is read once for both conversions, so systemTime and utcStamp name the same second.
  std::time_t now = std::time(nullptr);
  std::tm local{};
  std::tm utc{};
  ::localtime_r(&now, &local);
  ::gmtime_r(&now, &utc);
  // The values are given by position and must follow the order of the fields. The streams are
  // references, so they have to be bound here and cannot be changed later.
  CommandContext context{
      dataPrefixFromProcess().prefix,  systemDateText(), timeText(local, "%H:%M:%S"),
      timeText(utc, "%Y%m%dT%H%M%SZ"), std::cout,        std::cerr};
  context.runStateDirectory = runStateDirectoryPath(processEnvironment());
  return context;
}

int runCommand(const char* program, std::span<const std::string> arguments,
               std::span<const OptionSpec> table, CommandBody body, CommandContext& context) {
  auto report = [&](const std::string& message) {
    context.err << program << ": " << message << '\n';
    context.err.flush();
  };
  int status = kExitFailure;
  try {
    // Parsing stands inside the try, so wrong arguments are reported the same way as a refusal by
    // the command itself.
    status = body(parseOptions(arguments, table), context);
  } catch (const UsageError& error) {
    report(std::string(error.what()) + " (see " + program + " --help)");
    return kExitUsage;
  } catch (const FatalError& error) {
    report(error.what());
    return kExitFailure;
  } catch (const std::exception& error) {
    report(std::string("unexpected internal error: ") + error.what());
    return kExitFailure;
  }
  // Buffered output may fail only when it is flushed, so the stream is tested after this.
  context.out.flush();
  if (!context.out) {
    if (context.changedFiles) {
      report("done (the data files hold the change), but standard output could not be written");
      return status;
    }
    report("the output could not be written");
    return kExitFailure;
  }
  return status;
}

std::vector<std::string> argumentsOf(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

// Only the exact spellings count here, while isHelpOrVersion also takes beginnings such as --he.
bool asksForHelp(std::span<const std::string> arguments) {
  for (std::string_view argument : arguments) {
    if (argument == kOptionLead) return false;
    if (argument == kShortHelp || argument == kLongHelp) return true;
  }
  return false;
}

bool isHelpOrVersion(std::span<const std::string> arguments) {
  if (arguments.size() != 1) return false;
  std::string_view argument = arguments[0];
  if (argument == kShortHelp) return true;
  // A bare "--" is ruled out because its empty name would begin both help and version.
  if (!argument.starts_with(kOptionLead) || argument.size() == kOptionLead.size()) return false;
  std::string_view name = argument.substr(kOptionLead.size());
  return kHelpName.starts_with(name) || kVersionName.starts_with(name);
}

}  // namespace orvante
