#include "orv/cli/orv_command_line.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>
#include <string_view>
#include <vector>

#include "orv/cli/calendar_export.h"
#include "orv/cli/job_listing.h"
#include "orv/cli/quick_capture.h"
#include "orv/cli/reminder.h"
#include "orv/sync_module.h"
#include "shared/program_main.h"

namespace orvante {
namespace {

// One option of orv's command line. A command (run set) is given alone; an
// option of a command (goesWith set) only beside that command.
struct OrvOption {
  const char* name;                  // without the leading "--"
  const char* value = nullptr;       // its value as the help names it; nullptr: it takes none
  const char* usageValue = nullptr;  // its value in the usage line, when not value
  CommandBody run = nullptr;         // a command: what runs it
  const char* goesWith = nullptr;    // an option of a command: that command
  const char* help = "";             // its lines in the help, '\n' between them
};

// In the order the help lists them; a beginning several names share is
// refused naming them in this order too.
constexpr OrvOption kOrvOptions[] = {
    {.name = "add",
     .value = "TEXT",
     .run = addJobFromCommandLine,
     .help = "add a current job with this description; one longer\n"
             "than 55 characters is cut, with a warning"},
    {.name = "priority",
     .value = "P",
     .goesWith = "add",
     .help = "its priority, A to E or 1 to 5 (E when not given)"},
    {.name = "function",
     .value = "NAME",
     .goesWith = "add",
     .help = "its function: a name orv shows, or its first letter\n"
             "(no function when not given)"},
    {.name = "due",
     .value = "YYYY-MM-DD",
     .goesWith = "add",
     .help = "a day after today makes it a one-time future job that\n"
             "orv brings in on that day, asking its priority then;\n"
             "today or earlier adds a current job at once"},
    {.name = "list",
     .run = listJobsFromCommandLine,
     .help = "the current jobs in the saved list order: priority,\n"
             "function, entry date, description"},
    {.name = "future",
     .goesWith = "list",
     .help = "the future jobs instead, by date: effective date,\n"
             "recurrence, function, entry date, description"},
    {.name = "format",
     .value = "F",
     .usageValue = "text|csv|json",
     .goesWith = "list",
     .help = "text (the default), csv or json"},
    {.name = "days",
     .value = "N",
     .goesWith = "list",
     .help = "with --future: only the jobs due within N days (0 to\n"
             "36500; 0 is today, with the overdue ones), soonest first"},
    {.name = "ical",
     .run = exportCalendarFromCommandLine,
     .help = "the future jobs as an iCalendar file (RFC 5545), one\n"
             "to-do each, for import into a calendar program"},
    {.name = "sync",
     .run = syncFromCommandLine,
     .help = "merge the jobs with the vdir ORVANTE_VDIR names (a folder\n"
             "of .ics files that vdirsyncer keeps in step with a\n"
             "CalDAV server), both ways; one line per change"},
    {.name = "functions",
     .run = listFunctionsFromCommandLine,
     .help = "the function names, one a line (for --function and\n"
             "the shell's completion)"},
    {.name = "remind",
     .run = remindFromCommandLine,
     .help = "a desktop notification of the future jobs due today (and\n"
             "the overdue ones), once a day; without a session bus the\n"
             "same lines on standard output (for cron)"},
};

constexpr std::size_t kOrvOptionCount = std::size(kOrvOptions);

// Each row is a command or goes with one that the table holds.
constexpr bool eachRowIsACommandOrGoesWithOne() {
  for (const OrvOption& option : kOrvOptions) {
    if ((option.run != nullptr) == (option.goesWith != nullptr)) return false;
    if (option.goesWith == nullptr) continue;
    bool found = false;
    for (const OrvOption& command : kOrvOptions) {
      found =
          found || (command.run != nullptr && std::string_view(command.name) == option.goesWith);
    }
    if (!found) return false;
  }
  return true;
}
static_assert(eachRowIsACommandOrGoesWithOne());

constexpr std::array<OptionSpec, kOrvOptionCount> optionSpecs() {
  std::array<OptionSpec, kOrvOptionCount> specs{};
  for (std::size_t i = 0; i < kOrvOptionCount; ++i) {
    specs[i] = {kOrvOptions[i].name, kOrvOptions[i].value != nullptr};
  }
  return specs;
}

constexpr std::array<OptionSpec, kOrvOptionCount> kOrvOptionSpecs = optionSpecs();

constexpr std::string_view kHelpIndent = "  ";
// Where an option's help text starts after the indent: "--due YYYY-MM-DD" and a gap.
constexpr std::size_t kHelpTextColumn = 20;

const char* const kHelpHeading = "Without the screen (for a shell prompt, scripts and cron):\n";
const char* const kHelpClosing =
    "Dates are YYYY-MM-DD; text is UTF-8. --add waits for no one: while another\n"
    "program of the suite works on the data directory it is refused, as is --sync.\n"
    "Exit status: 0 done, 1 refused or failed (nothing written), 2 wrong arguments.\n";

bool isCommand(const OrvOption& option) {
  return option.run != nullptr;
}

std::string optionText(const OrvOption& option) {
  return std::string("--") + option.name;
}

// "--add, --list, --ical, --sync" with lastJoin before "--functions".
std::string commandList(std::string_view lastJoin) {
  std::vector<std::string> names;
  for (const OrvOption& option : kOrvOptions) {
    if (isCommand(option)) names.push_back(optionText(option));
  }
  std::string list = names.front();
  for (std::size_t i = 1; i < names.size(); ++i) {
    list += (i + 1 == names.size() ? std::string(lastJoin) : ", ") + names[i];
  }
  return list;
}

const OrvOption& commandGiven(const ParsedOptions& options) {
  const OrvOption* given = nullptr;
  for (const OrvOption& option : kOrvOptions) {
    if (!isCommand(option) || !options.has(option.name)) continue;
    if (given != nullptr) throw UsageError(commandList(" and ") + " go one at a time");
    given = &option;
  }
  if (given == nullptr) throw UsageError("give one of " + commandList(" or "));
  return *given;
}

int runOrvCommand(const ParsedOptions& options, CommandContext& context) {
  const OrvOption& command = commandGiven(options);
  for (const OrvOption& option : kOrvOptions) {
    if (option.goesWith != nullptr) requireWith(options, option.goesWith, {option.name});
  }
  return command.run(options, context);
}

std::string withValue(const OrvOption& option, const char* value) {
  return optionText(option) + (value != nullptr ? std::string(" ") + value : "");
}

// "--add TEXT [--priority P] [--function NAME] [--due YYYY-MM-DD]"
std::string usageLine(const OrvOption& command) {
  std::string line = withValue(command, command.value);
  for (const OrvOption& option : kOrvOptions) {
    if (option.goesWith == nullptr || std::string_view(option.goesWith) != command.name) continue;
    line += " [" +
            withValue(option, option.usageValue != nullptr ? option.usageValue : option.value) +
            "]";
  }
  return line;
}

// The option with its value, then its help lines in a column beside it.
std::string optionHelp(const OrvOption& option) {
  std::string lead = withValue(option, option.value) + " ";
  lead.resize(std::max(lead.size(), kHelpTextColumn), ' ');
  const std::string continued(kHelpTextColumn, ' ');
  std::string text;
  std::string_view lines = option.help;
  for (;;) {
    std::size_t end = std::min(lines.find('\n'), lines.size());
    text += std::string(kHelpIndent) + lead + std::string(lines.substr(0, end)) + "\n";
    if (end == lines.size()) return text;
    lines.remove_prefix(end + 1);
    lead = continued;
  }
}

}  // namespace

std::string orvCommandLineHelp() {
  std::string help = kHelpHeading;
  for (const OrvOption& option : kOrvOptions) {
    if (isCommand(option)) help += std::string(kHelpIndent) + "orv " + usageLine(option) + "\n";
  }
  help += "\n";
  for (const OrvOption& option : kOrvOptions) help += optionHelp(option);
  return help + "\n" + kHelpClosing;
}

int runOrvCommandLine(std::span<const std::string> arguments, CommandContext& context) {
  if (arguments.empty() || isHelpOrVersion(arguments)) return kNotACommandLineRun;
  return runCommand("orv", arguments, kOrvOptionSpecs, runOrvCommand, context);
}

int orvCommandLine(int argc, char** argv) {
  std::vector<std::string> arguments = argumentsOf(argc, argv);
  CommandContext context = systemCommandContext();
  return runOrvCommandLine(arguments, context);
}

}  // namespace orvante
