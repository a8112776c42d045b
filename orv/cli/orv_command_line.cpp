#include "orv/cli/orv_command_line.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>
#include <string_view>
#include <vector>

#include "orv/cli/calendar_export.h"
#include "orv/cli/job_finding.h"
#include "orv/cli/job_listing.h"
#include "orv/cli/quick_capture.h"
#include "orv/cli/reminder.h"
#include "orv/cli/shell_commands.h"
#include "orv/cli/undo_command.h"
#include "orv/sync_module.h"
#include "shared/program_main.h"

namespace orvante {
namespace {

// One option of orv's command line. A command (run set) is given alone; an
// option of a command (goesWith set) only beside that command, or one of
// the commands goesWith names, separated by spaces.
struct OrvOption {
  const char* name;                  // without the leading "--"
  const char* value = nullptr;       // its value as the help names it; nullptr: it takes none
  const char* usageValue = nullptr;  // its value in the usage line, when not value
  CommandBody run = nullptr;         // a command: what runs it
  const char* goesWith = nullptr;    // an option of a command: that command (or those)
  const char* help = "";             // its lines in the help, '\n' between them
  bool severalValues = false;        // its value and the words after it (OptionSpec)
  const char* needs = nullptr;       // a command: the option of it that must be given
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
     .goesWith = "add edit",
     .help = "its priority, A to E or 1 to 5 (E when not given)"},
    {.name = "function",
     .value = "NAME",
     .goesWith = "add edit",
     .help = "its function: a name orv shows, or its first letter\n"
             "(no function when not given)"},
    {.name = "due",
     .value = "YYYY-MM-DD",
     .goesWith = "add defer",
     .help = "a day after today makes it a one-time future job that\n"
             "orv brings in on that day, asking its priority then;\n"
             "today or earlier adds a current job at once; with\n"
             "--defer the day, after today, the job comes back"},
    {.name = "list",
     .run = listJobsFromCommandLine,
     .help = "the current jobs in the saved list order, each after its\n"
             "number (its row): priority, function, entry date,\n"
             "description"},
    {.name = "future",
     .goesWith = "list",
     .help = "the future jobs instead, by date, numbered on their own\n"
             "(not the current jobs' numbers): effective date,\n"
             "recurrence, function, entry date, description"},
    {.name = "format",
     .value = "F",
     .usageValue = "text|csv|json",
     .goesWith = "list find",
     .help = "text (the default), csv or json"},
    {.name = "days",
     .value = "N",
     .goesWith = "list",
     .help = "with --future: only the jobs due within N days (0 to\n"
             "36500; 0 is today, with the overdue ones), soonest first,\n"
             "numbered by their rows among those shown"},
    {.name = "find",
     .value = "TEXT",
     .run = findJobsFromCommandLine,
     .help = "the current, future and history jobs whose description\n"
             "holds the text, in any case: kind, function, date\n"
             "(entered, due or completed), recurrence, description"},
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
    {.name = "import",
     .value = "FILE",
     .run = importThroughModule,
     .help = "bring in the to-dos of an iCalendar file (.ics, as calcurse\n"
             "-x ical writes it) or a Taskwarrior export (task export):\n"
             "open ones as current or future jobs, completed ones into\n"
             "the history; what is there already is not brought in again"},
    {.name = "done",
     .value = "N...",
     .run = doneJobsFromCommandLine,
     .help = "the current jobs of these numbers into the history,\n"
             "completed today, as H on the screen does",
     .severalValues = true},
    {.name = "delete",
     .value = "N...",
     .run = deleteJobsFromCommandLine,
     .help = "the current jobs of these numbers deleted, as D does",
     .severalValues = true},
    {.name = "edit",
     .value = "N",
     .run = editJobFromCommandLine,
     .help = "correct the current job of this number: its text,\n"
             "priority or function, as given"},
    {.name = "text",
     .value = "TEXT",
     .goesWith = "edit",
     .help = "its new description (cut at 55 characters, with a warning)"},
    {.name = "defer",
     .value = "N",
     .run = deferJobFromCommandLine,
     .help = "the current job of this number to a one-time future job\n"
             "on the --due day, as Defer does",
     .needs = "due"},
    {.name = "new-function",
     .value = "NAME",
     .run = newFunctionFromCommandLine,
     .help = "name a new function (up to 6 characters) in a free slot"},
    {.name = "undo",
     .run = undoFromCommandLine,
     .help = "take back the last change of the jobs, made by any program\n"
             "of the suite on the screen or from the shell; run again,\n"
             "the one before, up to the last 20 (an undo itself is not\n"
             "taken back). Refused while orvhist, orvseq or orvfix works\n"
             "on the data directory, and when a file was changed since"},
};

constexpr std::size_t kOrvOptionCount = std::size(kOrvOptions);

// The names of the commands an option goes with, in the order goesWith
// gives them.
constexpr std::vector<std::string_view> commandsGoneWith(const OrvOption& option) {
  std::vector<std::string_view> names;
  std::string_view list = option.goesWith != nullptr ? option.goesWith : "";
  while (!list.empty()) {
    std::size_t end = std::min(list.find(' '), list.size());
    if (end > 0) names.push_back(list.substr(0, end));
    list.remove_prefix(std::min(end + 1, list.size()));
  }
  return names;
}

constexpr bool goesWithCommand(const OrvOption& option, std::string_view command) {
  std::vector<std::string_view> commands = commandsGoneWith(option);
  return std::find(commands.begin(), commands.end(), command) != commands.end();
}

// Each row is a command (it goes with none) or goes with commands the
// table holds. Whether a command has its run is not a constant expression
// in every build (a function's address, with position-independent code and
// the sanitizers), so the dispatch and its tests see to that.
constexpr bool eachRowIsACommandOrGoesWithOne() {
  for (const OrvOption& option : kOrvOptions) {
    if (option.goesWith == nullptr) continue;
    std::vector<std::string_view> commands = commandsGoneWith(option);
    if (commands.empty()) return false;
    for (std::string_view name : commands) {
      bool found = false;
      for (const OrvOption& command : kOrvOptions) {
        found = found || (command.goesWith == nullptr && std::string_view(command.name) == name);
      }
      if (!found) return false;
    }
  }
  return true;
}
static_assert(eachRowIsACommandOrGoesWithOne());

constexpr std::array<OptionSpec, kOrvOptionCount> optionSpecs() {
  std::array<OptionSpec, kOrvOptionCount> specs{};
  for (std::size_t i = 0; i < kOrvOptionCount; ++i) {
    specs[i] = {kOrvOptions[i].name, kOrvOptions[i].value != nullptr, false,
                kOrvOptions[i].severalValues};
  }
  return specs;
}

constexpr std::array<OptionSpec, kOrvOptionCount> kOrvOptionSpecs = optionSpecs();

constexpr std::string_view kHelpIndent = "  ";
// Where an option's help text starts after the indent: "--due YYYY-MM-DD" and a gap.
constexpr std::size_t kHelpTextColumn = 20;

const char* const kHelpHeading = "Without the screen (for a shell prompt, scripts and cron):\n";
const char* const kHelpClosing =
    "Dates are YYYY-MM-DD; text is UTF-8. While orv is open on the data directory\n"
    "in another terminal, --add, --done, --delete, --edit, --defer, --new-function,\n"
    "--undo, --import and --sync go to it, which saves and shows the change (when\n"
    "it waits for a command, not in a question or an entry); while orvhist, orvseq\n"
    "or orvfix works on it they are refused. A job's number is its row in the list\n"
    "--list showed last, refused once another job stands there (list again); before\n"
    "any --list, its row in the list as it stands.\n"
    "Exit status: 0 done, 1 refused or failed (nothing written), 2 wrong arguments.\n";

bool isCommand(const OrvOption& option) {
  return option.goesWith == nullptr;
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

// Refuses an option given without a command it goes with: "--future goes
// with --list", "--format goes with --list or --find".
void requireItsCommand(const ParsedOptions& options, const OrvOption& option) {
  if (option.goesWith == nullptr || !options.has(option.name)) return;
  std::vector<std::string_view> commands = commandsGoneWith(option);
  std::string names;
  for (std::string_view command : commands) {
    if (options.has(command)) return;
    names += (names.empty() ? "--" : " or --") + std::string(command);
  }
  throw UsageError(optionText(option) + " goes with " + names);
}

// "--defer needs --due".
void requireWhatItNeeds(const ParsedOptions& options, const OrvOption& command) {
  if (command.needs != nullptr && !options.has(command.needs)) {
    throw UsageError(optionText(command) + " needs --" + command.needs);
  }
}

int runOrvCommand(const ParsedOptions& options, CommandContext& context) {
  const OrvOption& command = commandGiven(options);
  for (const OrvOption& option : kOrvOptions) requireItsCommand(options, option);
  requireWhatItNeeds(options, command);
  return command.run(options, context);
}

std::string withValue(const OrvOption& option, const char* value) {
  return optionText(option) + (value != nullptr ? std::string(" ") + value : "");
}

// "--add TEXT [--priority P] [--function NAME] [--due YYYY-MM-DD]"; an
// option the command needs without the brackets.
std::string usageLine(const OrvOption& command) {
  std::string line = withValue(command, command.value);
  for (const OrvOption& option : kOrvOptions) {
    if (!goesWithCommand(option, command.name)) continue;
    std::string shown =
        withValue(option, option.usageValue != nullptr ? option.usageValue : option.value);
    bool needed = command.needs != nullptr && std::string_view(command.needs) == option.name;
    line += needed ? " " + shown : " [" + shown + "]";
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
