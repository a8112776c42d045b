#include "orv/cli/orv_command_line.h"

#include <array>

#include "orv/cli/calendar_export.h"
#include "orv/cli/job_listing.h"
#include "orv/cli/quick_capture.h"
#include "orv/sync/vdir_sync.h"
#include "shared/program_main.h"

namespace orvante {
namespace {

constexpr std::array<OptionSpec, 10> kOrvOptions = {{
    {"add", true},
    {"priority", true},
    {"function", true},
    {"due", true},
    {"list"},
    {"future"},
    {"format", true},
    {"ical"},
    {"sync"},
    {"functions"},
}};

int runOrvCommand(const ParsedOptions& options, CommandContext& context) {
  int commands = options.has("add") + options.has("list") + options.has("ical") +
                 options.has("sync") + options.has("functions");
  if (commands == 0) throw UsageError("give one of --add, --list, --ical, --sync or --functions");
  if (commands > 1) {
    throw UsageError("--add, --list, --ical, --sync and --functions go one at a time");
  }
  requireWith(options, "add", {"priority", "function", "due"});
  requireWith(options, "list", {"future", "format"});
  if (options.has("add")) return addJobFromCommandLine(options, context);
  if (options.has("list")) return listJobsFromCommandLine(options, context);
  if (options.has("sync")) return syncFromCommandLine(options, context);
  if (options.has("functions")) return listFunctionsFromCommandLine(options, context);
  return exportCalendarFromCommandLine(options, context);
}

}  // namespace

const char* const kOrvCommandLineHelp =
    "Without the screen (for a shell prompt, scripts and cron):\n"
    "  orv --add TEXT [--priority P] [--function NAME] [--due YYYY-MM-DD]\n"
    "  orv --list [--future] [--format text|csv|json]\n"
    "  orv --ical\n"
    "  orv --sync\n"
    "  orv --functions\n"
    "\n"
    "  --add TEXT          add a current job with this description; one longer\n"
    "                      than 55 characters is cut, with a warning\n"
    "  --priority P        its priority, A to E or 1 to 5 (E when not given)\n"
    "  --function NAME     its function: a name orv shows, or its first letter\n"
    "                      (no function when not given)\n"
    "  --due YYYY-MM-DD    a day after today makes it a one-time future job that\n"
    "                      orv brings in on that day, asking its priority then;\n"
    "                      today or earlier adds a current job at once\n"
    "  --list              the current jobs in the saved list order: priority,\n"
    "                      function, entry date, description\n"
    "  --future            the future jobs instead, by date: effective date,\n"
    "                      recurrence, function, entry date, description\n"
    "  --format F          text (the default), csv or json\n"
    "  --ical              the future jobs as an iCalendar file (RFC 5545), one\n"
    "                      to-do each, for import into a calendar program\n"
    "  --sync              merge the jobs with the vdir ORVANTE_VDIR names (a folder\n"
    "                      of .ics files that vdirsyncer keeps in step with a\n"
    "                      CalDAV server), both ways; one line per change\n"
    "  --functions         the function names, one a line (for --function and\n"
    "                      the shell's completion)\n"
    "\n"
    "Dates are YYYY-MM-DD; text is UTF-8. --add waits for no one: while another\n"
    "program of the suite works on the data directory it is refused, as is --sync.\n"
    "Exit status: 0 done, 1 refused or failed (nothing written), 2 wrong arguments.\n";

int runOrvCommandLine(std::span<const std::string> arguments, CommandContext& context) {
  if (arguments.empty() || isHelpOrVersion(arguments)) return kNotACommandLineRun;
  return runCommand("orv", arguments, kOrvOptions, runOrvCommand, context);
}

int orvCommandLine(int argc, char** argv) {
  std::vector<std::string> arguments = argumentsOf(argc, argv);
  CommandContext context = systemCommandContext();
  return runOrvCommandLine(arguments, context);
}

}  // namespace orvante
