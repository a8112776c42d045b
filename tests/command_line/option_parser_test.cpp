// The options of the runs without the screen: what is read, and every
// refusal, each naming the wrong argument, ending in status 2 and writing
// nothing.
#include <gtest/gtest.h>

#include <array>

#include "tests/command_line/command_fixture.h"

namespace orvante::test {
namespace {

// Tests how command words are read and refused, first in parseOptions alone with small tables,
// then in whole runs of orv and orvhist. The parser matches the words against a table of
// OptionSpec and gives back ParsedOptions, asked by option name, or throws UsageError with the
// message. A refused run ends in kExitUsage with its message on the error output. The
// CommandRefusal fixture lays down a small data set and keeps its bytes, so the orv test can show
// that nothing was written. In this table name takes a value, flag takes none, and many may be
// repeated.
constexpr std::array<OptionSpec, 3> kTable = {{
    {"name", true},
    {"flag"},
    {"many", true, true},
}};

TEST(OptionParser, ReadsValuesFlagsAndRepeats) {
  // Both spellings of a value are given, joined by = and as the next word; the two --many add up
  // to one list in the order given.
  std::vector<std::string> args = {"--name", "a b", "--flag", "--many=1", "--many", "--x"};
  ParsedOptions options = parseOptions(args, kTable);
  EXPECT_EQ(options.value("name"), "a b");
  EXPECT_TRUE(options.has("flag"));
  EXPECT_EQ(options.values("many"), (std::vector<std::string>{"1", "--x"}))
      << "a value may begin with dashes when it follows its option";
  EXPECT_FALSE(options.has("other"));
  // An = with nothing after it gives an empty value, whereas --name as the last word, without the
  // =, is refused for want of one.
  EXPECT_EQ(parseOptions(std::vector<std::string>{"--name="}, kTable).value("name"), "");
}

// An option of several values takes the words after its value up to the
// next option (or the end); the words after "--" are still refused.
TEST(OptionParser, SeveralValuesUpToTheNextOption) {
  // The four fields are the name, whether it takes a value, whether it may be given again, and
  // whether further words belong to it. So done takes many numbers without being marked as
  // repeatable.
  constexpr std::array<OptionSpec, 2> kNumbers = {{{"done", true, false, true}, {"flag"}}};
  // In the third case the run of values goes on after one joined by =, and stops at --flag. In the
  // last, -1 is taken as a value since it follows the option directly.
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> values;
  } cases[] = {
      {{"--done", "3"}, {"3"}},
      {{"--done", "3", "5", "8"}, {"3", "5", "8"}},
      {{"--done=3", "5", "--flag"}, {"3", "5"}},
      {{"--done", "-1", "5"}, {"-1", "5"}},
  };
  for (const auto& c : cases) {
    ParsedOptions options = parseOptions(c.args, kNumbers);
    EXPECT_EQ(options.values("done"), c.values) << c.args.size();
  }
  // The option that ends the run is still read as itself and not lost among the values.
  EXPECT_TRUE(
      parseOptions(std::vector<std::string>{"--done", "1", "--flag"}, kNumbers).has("flag"));
  // Here -- closes the run, which leaves 2 as a word that belongs to no option.
  EXPECT_THROW(parseOptions(std::vector<std::string>{"--done", "1", "--", "2"}, kNumbers),
               UsageError);
  EXPECT_THROW(parseOptions(std::vector<std::string>{"--flag", "2"}, kTable), UsageError);
}

// The GNU conventions: -h is --help, a beginning of one option's name is
// that option, and "--" ends the options.
TEST(OptionParser, ShortHelpAbbreviationsAndTheEndOfOptions) {
  // Two of the three names begin with f: --fut and --form each fit one of them, while --f fits
  // both.
  constexpr std::array<OptionSpec, 3> kShared = {{{"help"}, {"format", true}, {"future"}}};
  EXPECT_TRUE(parseOptions(std::vector<std::string>{"-h"}, kShared).has("help"));
  // A closing -- with no words behind it is accepted. An abbreviated option is afterwards asked
  // for by its full name, not by the form typed.
  ParsedOptions options =
      parseOptions(std::vector<std::string>{"--form=csv", "--fut", "--"}, kShared);
  EXPECT_EQ(options.value("format"), "csv");
  EXPECT_TRUE(options.has("future"));
  try {
    parseOptions(std::vector<std::string>{"--f"}, kShared);
    ADD_FAILURE() << "accepted";
  } catch (const UsageError& error) {
    EXPECT_STREQ(error.what(), "option '--f' is ambiguous: --format, --future");
  }
}

TEST(OptionParser, Refusals) {
  // All the cases run against kTable. --nmae and --flga are real names with two letters swapped.
  // -n gets a suggestion but is still refused, unlike -h, which is taken as --help. In the last
  // case --name is a known option, but after -- it counts as a plain word.
  const struct {
    const char* name;
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {"unknown option", {"--nmae", "x"}, "unknown option '--nmae'"},
      {"missing value", {"--name"}, "--name needs a value"},
      {"value to a flag", {"--flag=yes"}, "--flag takes no value"},
      {"given twice", {"--name", "a", "--name", "b"}, "--name is given more than once"},
      {"flag twice", {"--flag", "--flag"}, "--flag is given more than once"},
      {"bare word", {"word"}, "unexpected argument 'word'"},
      {"single dash", {"-n"}, "unknown option '-n'; did you mean --name?"},
      {"near a known option", {"--flga"}, "unknown option '--flga'; did you mean --flag?"},
      {"far from every option", {"--zzzzzz"}, "unknown option '--zzzzzz'"},
      {"an operand after the end of the options",
       {"--flag", "--", "--name"},
       "unexpected argument '--name'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      parseOptions(c.args, kTable);
      // Reached only when nothing was thrown; it records the failure without leaving the loop, so
      // one wrong case does not hide the rest.
      ADD_FAILURE() << "accepted";
    } catch (const UsageError& error) {
      // A case gives the beginning of the message, so a suggestion added after it needs no mention
      // in the table.
      EXPECT_TRUE(std::string(error.what()).starts_with(c.message)) << error.what();
    }
  }
}

class CommandRefusal : public testing::Test {
 protected:
  // Runs before each test, so each starts from one current job and a future file with no jobs.
  // Home and Work are the names that the refusal of an unknown function lists.
  void SetUp() override {
    writeStore(dir, storeWith({"Home", "Work"}, {{1, 2, "Old job"}}));
    writeFuture(dir, {});
    before = dir.read(kCurrentFileName) + dir.read(kFutureFileName);
  }
  TempDataDir dir;
  // The bytes of both files as SetUp wrote them, the current jobs first; a comparison has to join
  // them in the same order.
  std::string before;
};

TEST_F(CommandRefusal, OrvRefusesWrongArgumentsAndWritesNothing) {
  // A date can fail by its shape, as 2027-2-28 does with its single digit; by the calendar, as
  // 2027 is a common year without a February 29; or by its year, which the files keep as two
  // digits, so that 2085 would look like 1985. A --due after today makes a future job, whose
  // priority is asked when it comes in, so --priority is refused with it. That case needs the runs
  // to take a today before 1987-07-23.
  const struct {
    const char* name;
    // Each string is one word as a shell would pass it, so "Buy" and "milk" are two, and "milk" is
    // left over once --add has its one value. The byte e9 opens a three-byte UTF-8 sequence that
    // is not completed; the euro sign is valid UTF-8 but has no character in code page 437.
    std::vector<std::string> args;
    // Looked for anywhere in the error text, so part of a message will do: for --d the case gives
    // --due and --days, though --done, --delete and --defer begin that way too. --f is ambiguous,
    // yet --function in the Garden case is accepted although --functions begins with it: a name
    // given in full wins.
    const char* message;
  } cases[] = {
      {"no command",
       {"--future"},
       "give one of --add, --list, --find, --ical, --sync, --functions, --remind, --import, "
       "--done, --delete, --edit, --defer, --new-function or --undo"},
      {"two commands",
       {"--list", "--ical"},
       "--add, --list, --find, --ical, --sync, --functions, --remind, --import, --done, --delete, "
       "--edit, --defer, --new-function and --undo go one at a time"},
      {"find and remind", {"--find", "x", "--remind"}, "go one at a time"},
      {"priority without add", {"--list", "--priority", "A"}, "--priority goes with --add"},
      {"due without add", {"--ical", "--due", "2027-01-01"}, "--due goes with --add"},
      {"format without list or find",
       {"--add", "x", "--format", "csv"},
       "--format goes with --list or --find"},
      {"future without list", {"--ical", "--future"}, "--future goes with --list"},
      {"bad format", {"--list", "--format", "xml"}, "--format 'xml': give text, csv or json"},
      {"priority F", {"--add", "x", "--priority", "F"}, "--priority 'F': give A to E or 1 to 5"},
      {"priority 0", {"--add", "x", "--priority", "0"}, "give A to E or 1 to 5"},
      {"priority AB", {"--add", "x", "--priority", "AB"}, "give A to E or 1 to 5"},
      {"date shape", {"--add", "x", "--due", "14-02-2027"}, "is not a date of the form YYYY-MM-DD"},
      {"one digit too few", {"--add", "x", "--due", "2027-2-28"}, "is not a date of the form"},
      // Of the form, but a day the calendar lacks: said in plain words.
      {"February 30",
       {"--add", "x", "--due", "2027-02-30"},
       "--due 2027-02-30: February 2027 has no 30th"},
      {"February 29 of a common year",
       {"--add", "x", "--due", "2027-02-29"},
       "--due 2027-02-29: February 2027 has no 29th"},
      {"April 31",
       {"--add", "x", "--due", "2028-04-31"},
       "--due 2028-04-31: April 2028 has no 31st"},
      {"day 32", {"--add", "x", "--due", "2027-01-32"}, "January 2027 has no 32nd"},
      {"day 0", {"--add", "x", "--due", "2027-03-00"}, "March 2027 has no day 0"},
      {"month 13",
       {"--add", "x", "--due", "2027-13-01"},
       "--due 2027-13-01: a year has no month 13"},
      {"month 0", {"--add", "x", "--due", "2027-00-10"}, "a year has no month 0"},
      {"year beyond the files", {"--add", "x", "--due", "2085-01-01"}, "from 1985 to 2084 only"},
      {"blank text", {"--add", "   "}, "--add: the description is blank"},
      {"control character", {"--add", "a\tb"}, "the control character U+0009"},
      {"not UTF-8", {"--add", "caf\xe9"}, "the text is not UTF-8"},
      {"no code page 437 form", {"--add", "5 \xe2\x82\xac"}, "'\xe2\x82\xac' (U+20AC) has no form"},
      {"unknown function",
       {"--add", "x", "--function", "Garden"},
       "there is no function 'Garden'; the functions are: Home, Work"},
      {"priority for a future job",
       {"--add", "x", "--due", "1987-07-23", "--priority", "A"},
       "--priority does not go with a --due date after today"},
      {"extra word", {"--add", "Buy", "milk"}, "unexpected argument 'milk'"},
      {"beginning of several",
       {"--f", "x"},
       "option '--f' is ambiguous: --function, --future, --format, --find, --functions"},
      {"beginning of due and days", {"--d", "3"}, "option '--d' is ambiguous: --due, --days"},
      {"misspelt command", {"--icl"}, "unknown option '--icl'; did you mean --ical?"},
      {"value to a command without one", {"--sync=now"}, "--sync takes no value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CommandResult result = orv(dir, c.args);
    EXPECT_EQ(result.status, kExitUsage);
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_TRUE(result.err.starts_with("orv: ")) << result.err;
    EXPECT_NE(result.err.find("(see orv --help)"), std::string::npos);
    EXPECT_EQ(result.out, "");
    // Compared after each case, so a refused --add that had already saved its job would show here
    // under the case's name.
    EXPECT_EQ(dir.read(kCurrentFileName) + dir.read(kFutureFileName), before);
  }
}

// The commands in the usage lines with the options that go with each, then
// every option with its value and its help in a column.
TEST(OrvCommandLine, HelpShowsEachCommandAndOption) {
  // The whole text is compared, so a change to an option's wording, order or column has to be made
  // here too. The help starts after 22 columns, which --new-function NAME fills but for one space.
  // The commands come in the same order as in the refusal of a run that names none. --priority,
  // --function and --due each serve two commands but are explained once.
  EXPECT_EQ(orvCommandLineHelp(),
            "Without the screen (for a shell prompt, scripts and cron):\n"
            "  orv --add TEXT [--priority P] [--function NAME] [--due YYYY-MM-DD]\n"
            "  orv --list [--future] [--format text|csv|json] [--days N]\n"
            "  orv --find TEXT [--format text|csv|json]\n"
            "  orv --ical\n"
            "  orv --sync\n"
            "  orv --functions\n"
            "  orv --remind\n"
            "  orv --import FILE\n"
            "  orv --done N...\n"
            "  orv --delete N...\n"
            "  orv --edit N [--priority P] [--function NAME] [--text TEXT]\n"
            "  orv --defer N --due YYYY-MM-DD\n"
            "  orv --new-function NAME\n"
            "  orv --undo\n"
            "\n"
            "  --add TEXT          add a current job with this description; one longer\n"
            "                      than 55 characters is cut, with a warning\n"
            "  --priority P        its priority, A to E or 1 to 5 (E when not given)\n"
            "  --function NAME     its function: a name orv shows, or its first letter\n"
            "                      (no function when not given)\n"
            "  --due YYYY-MM-DD    a day after today makes it a one-time future job that\n"
            "                      orv brings in on that day, asking its priority then;\n"
            "                      today or earlier adds a current job at once; with\n"
            "                      --defer the day, after today, the job comes back\n"
            "  --list              the current jobs in the saved list order, each after its\n"
            "                      number (its row): priority, function, entry date,\n"
            "                      description\n"
            "  --future            the future jobs instead, by date, numbered on their own\n"
            "                      (not the current jobs' numbers): effective date,\n"
            "                      recurrence, function, entry date, description\n"
            "  --format F          text (the default), csv or json\n"
            "  --days N            with --future: only the jobs due within N days (0 to\n"
            "                      36500; 0 is today, with the overdue ones), soonest first,\n"
            "                      numbered by their rows among those shown\n"
            "  --find TEXT         the current, future and history jobs whose description\n"
            "                      holds the text, in any case: kind, function, date\n"
            "                      (entered, due or completed), recurrence, description\n"
            "  --ical              the future jobs as an iCalendar file (RFC 5545), one\n"
            "                      to-do each, for import into a calendar program\n"
            "  --sync              merge the jobs with the vdir ORVANTE_VDIR names (a folder\n"
            "                      of .ics files that vdirsyncer keeps in step with a\n"
            "                      CalDAV server), both ways; one line per change\n"
            "  --functions         the function names, one a line (for --function and\n"
            "                      the shell's completion)\n"
            "  --remind            a desktop notification of the future jobs due today (and\n"
            "                      the overdue ones), once a day; without a session bus the\n"
            "                      same lines on standard output (for cron)\n"
            "  --import FILE       bring in the to-dos of an iCalendar file (.ics, as calcurse\n"
            "                      -x ical writes it) or a Taskwarrior export (task export):\n"
            "                      open ones as current or future jobs, completed ones into\n"
            "                      the history; what is there already is not brought in again\n"
            "  --done N...         the current jobs of these numbers into the history,\n"
            "                      completed today, as H on the screen does\n"
            "  --delete N...       the current jobs of these numbers deleted, as D does\n"
            "  --edit N            correct the current job of this number: its text,\n"
            "                      priority or function, as given\n"
            "  --text TEXT         its new description (cut at 55 characters, with a warning)\n"
            "  --defer N           the current job of this number to a one-time future job\n"
            "                      on the --due day, as Defer does\n"
            "  --new-function NAME name a new function (up to 6 characters) in a free slot\n"
            "  --undo              take back the last change of the jobs, made by any program\n"
            "                      of the suite on the screen or from the shell; run again,\n"
            "                      the one before, up to the last 20 (an undo itself is not\n"
            "                      taken back). Refused while orvhist, orvseq or orvfix works\n"
            "                      on the data directory, and when a file was changed since\n"
            "\n"
            "Dates are YYYY-MM-DD; text is UTF-8. While orv is open on the data directory\n"
            "in another terminal, --add, --done, --delete, --edit, --defer, --new-function,\n"
            "--undo, --import and --sync go to it, which saves and shows the change (when\n"
            "it waits for a command, not in a question or an entry); while orvhist, orvseq\n"
            "or orvfix works on it they are refused. A job's number is its row in the list\n"
            "--list showed last, refused once another job stands there (list again); before\n"
            "any --list, its row in the list as it stands.\n"
            "Exit status: 0 done, 1 refused or failed (nothing written), 2 wrong arguments.\n");
}

TEST_F(CommandRefusal, OrvhistRefusesWrongArguments) {
  // --from only limits an export, so without --export it is refused. A month needs two digits:
  // 1999-1 fails by shape and 1999-13 by value, both with the same wording. The period is compared
  // year first: month 02 is less than 12, yet 2000-02 comes after 1999-12.
  const struct {
    const char* name;
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {"no export", {"--from", "1999-01"}, "give --export csv or --export json"},
      {"bad format", {"--export", "xls"}, "--export 'xls': give csv or json"},
      {"month shape", {"--export", "csv", "--from", "1999-1"}, "--from '1999-1' is not a month"},
      {"month 13", {"--export", "csv", "--to", "1999-13"}, "--to '1999-13' is not a month"},
      {"period backwards",
       {"--export", "csv", "--from", "2000-02", "--to", "1999-12"},
       "--from 2000-02 comes after --to 1999-12"},
      {"export twice", {"--export", "csv", "--export", "json"}, "--export is given more than once"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CommandResult result = orvhist(dir, c.args);
    EXPECT_EQ(result.status, kExitUsage);
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
  }
}

TEST_F(CommandRefusal, HelpAndVersionAloneAreLeftToTheProgram) {
  // kNotACommandLineRun is neither success nor refusal: it hands the word back to the program,
  // which answers it outside these commands.
  for (const char* argument : {"--help", "--version"}) {
    EXPECT_EQ(orv(dir, {argument}).status, kNotACommandLineRun);
    EXPECT_EQ(orvhist(dir, {argument}).status, kNotACommandLineRun);
  }
  // Next to a command --help is no longer alone, and the pair is refused as wrong arguments.
  EXPECT_EQ(orv(dir, {"--help", "--list"}).status, kExitUsage);
}

}  // namespace
}  // namespace orvante::test
