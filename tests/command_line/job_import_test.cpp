// orv --import: the files calcurse and Taskwarrior export on this machine
// brought in (each tool run with a home and data of the test's own), the
// mapping of every kind of entry checked in the data files, a second import
// adding nothing; the refusals, and the tables that would overfill.
#include "orv/cli/job_import.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "orv/cli/future_jobs_reading.h"
#include "shared/store/job_ids.h"
#include "tests/command_line/command_fixture.h"
#include "tests/support/tmux_session.h"

namespace orvante::test {
namespace {

// Imports files into a fresh data set and checks what arrived by reading the data files back, not
// just by the printed summary. The JobImport fixture keeps two directories: dir is orv's data,
// tool holds the file to import and, for calcurse and Taskwarrior, the home the real program runs
// in. A test makes or writes a file, calls import, then compares findJob's result for each
// description with a table. Importing the same file again must leave the data files byte for byte
// the same. Imports run under this fixed date, so which due dates are past does not depend on the
// day of the test.
constexpr const char* kToday = "03-10-2027";

// The shell's command -v ends with 0 when it finds the program. The name goes into the shell line
// unquoted, so it must be one plain word. Starting status at -1 makes a run that never sets it
// count as not found.
bool onPath(const std::string& program) {
  int status = -1;
  runCommand({"sh", "-c", "command -v " + program}, &status);
  return status == 0;
}

// A macro and not a function, because GTEST_SKIP returns from the function it stands in: inside a
// helper it would end the helper and the test would go on. The do-while makes it one statement
// that takes a semicolon.
#define SKIP_WITHOUT(program, package)                                        \
  do {                                                                        \
    if (!onPath(program)) {                                                   \
      GTEST_SKIP() << program << " is not installed: install the " << package \
                   << " package (.ci/run installs it)";                       \
    }                                                                         \
  } while (0)

// Where a job of the file ended up, as the data files hold it.
enum class Place { Current, Future, History, Nowhere };

// The defaults describe a job found nowhere, so a table row for Place::Nowhere expects 0 and empty
// texts. A field that does not apply to the place found keeps such a value too: a history record
// has priority 0 and no entry date.
struct Found {
  Place place = Place::Nowhere;
  int priority = 0;      // a current job's
  std::string function;  // its name, empty for none
  std::string date;      // a future job's effective date, a history record's (YYYY-MM-DD)
  int recurrence = 0;    // a future job's
  std::string entered;   // a current or future job's entry date (YYYY-MM-DD)
  std::string id;        // its identity in ORVJOBS.IDS
};

// A date of the files as YYYY-MM-DD.
std::string isoOf(const DateText& text) {
  // A text that is no date comes back unchanged, so a failed comparison shows what the file really
  // holds.
  std::optional<CalendarDate> day = dayDue(text);
  return day ? isoDate(*day) : text;
}

// The job of a description in the data set (its first 55 characters).
Found findJob(const TempDataDir& dir, const std::string& description) {
  // Cut first and then fitted to the stored form, so that whole descriptions can be compared with
  // ==. "Mend the fence that leans since the storm of last winter" has 56 characters, so what is
  // looked for ends in "winte", as the imported job does.
  const std::string wanted = fitDescription(description.substr(0, kDescriptionLength));
  JobIds ids = readJobIds(dir.file(kJobIdsFileName)).ids;
  CurrentJobs jobs = loadCurrentJobs(dir.file(kCurrentFileName));
  // Puts the identities into the jobs; it has to run before the loop below, which returns job.id.
  takeCurrentIds(ids, jobs);
  // Current and future jobs hold a slot number, not a name. The range is tested first, so
  // isFunctionFree and functionName are asked just about slots 1 to kStoredFunctions; a number
  // outside them, or a free slot, gives the empty name.
  auto nameOf = [&](int slot) {
    return slot >= 1 && slot <= kStoredFunctions && !jobs.isFunctionFree(slot)
               ? std::string(trimRight(jobs.functionName(slot)))
               : std::string();
  };
  // The first hit ends the search, in the order current, future, history. A recurring job with a
  // completed occurrence has the same description in two places and is reported as the future one;
  // its history record has to be read separately.
  for (int slot = 1; slot <= jobs.count; ++slot) {
    const JobRecord& job = jobs.job(slot);
    if (job.description != wanted) continue;
    return {Place::Current,         job.priority, nameOf(job.functionSlot), "", 0,
            isoOf(job.enteredDate), job.id};
  }
  FutureJobsRead future = readFutureJobs(dir.file(kFutureFileName));
  // The index is also the record number that futureIdOf needs to find the identity, so the loop
  // counts instead of walking over the records.
  for (std::size_t n = kFirstFutureJobRecord; n < future.records.size(); ++n) {
    const FutureJobRecord& record = future.records[n];
    if (record.description != wanted) continue;
    return {Place::Future,
            0,
            nameOf(record.functionSlot),
            isoOf(record.effectiveDate),
            record.recurrence,
            isoOf(record.enteredDate),
            futureIdOf(ids, static_cast<int>(n), record)};
  }
  // The fixture writes no history file, so before a completed job comes in there may be none to
  // open.
  if (!dir.exists(kHistoryFileName)) return {};
  HistoryFile history = HistoryFile::openForViewing(dir.file(kHistoryFileName));
  // Record 1 is the header, so jobs start at 2. A history record holds the function's name itself,
  // which needs just its trailing blanks removed and no slot lookup.
  for (int n = 2; n <= history.lastRecord(); ++n) {
    HistoryRecord record = history.readRecord(n);
    if (record.description != wanted) continue;
    return {Place::History,
            0,
            std::string(trimRight(record.function)),
            isoOf(record.date),
            0,
            "",
            historyIdOf(ids, n, record)};
  }
  return {};
}

class JobImport : public testing::Test {
 protected:
  // Home is the one function there at the start: a category or project of that name is matched to
  // it, while others have to be made as new functions.
  JobImport() {
    writeStore(dir, storeWith({"Home"}, {}));
    writeFuture(dir, {});
  }
  CommandResult import(const std::string& file) const {
    return orv(dir, {"--import", file}, kToday);
  }
  // The same file imported again: nothing changed, and the summary says
  // what was there already.
  void expectNothingNewAgain(const std::string& file, const std::string& summary) const {
    // Needs an import of the same file to have succeeded before, since the snapshot is taken here
    // and compared after the second run. The ASSERT below ends this helper alone, not the test
    // that called it.
    const std::string before = dataFiles(dir);
    CommandResult again = import(file);
    ASSERT_EQ(again.status, kExitOk) << again.err;
    EXPECT_EQ(summaryOf(again), summary);
    EXPECT_EQ(dataFiles(dir), before);
  }
  // The last line of the output: the summary.
  static std::string summaryOf(const CommandResult& result) {
    std::string out = result.out;
    if (!out.empty() && out.back() == '\n') out.pop_back();
    // For output of a single line rfind gives npos, and npos + 1 wraps round to 0, so the whole
    // text is returned.
    return out.substr(out.rfind('\n') + 1);
  }
  // The lines before it, sorted.
  static std::vector<std::string> linesOf(const CommandResult& result) {
    std::vector<std::string> lines;
    std::istringstream in(result.out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // The last line is the summary, which summaryOf gives. Empty output has no line to drop, hence
    // the test.
    if (!lines.empty()) lines.pop_back();
    return sorted(lines);
  }
  // Takes a copy, so the caller's list keeps its order. Tests sort the expected lines with it as
  // well, which makes the comparison independent of the order in the export.
  static std::vector<std::string> sorted(std::vector<std::string> lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
  }

  TempDataDir dir;
  TempDataDir tool;  // the other tool's home, data and export
};

// ---- calcurse ---------------------------------------------------------------

TEST_F(JobImport, CalcurseToDosComeInOnceWithTheirPriorities) {
  SKIP_WITHOUT("calcurse", "calcurse");
  // calcurse's own files: to-dos "[priority] text" ("[-n]" done), an
  // appointment that is an event of the export.
  tool.write("todo",
             "[1] Call the plumber\n[3] Water the plants\n[5] Sort the receipts\n"
             "[7] Mend the fence that leans since the storm of last winter, at last\n"
             "[0] Read the manual\n[-2] Pay the rent\n");
  tool.write("apts", "03/12/2027 @ 10:00 -> 03/12/2027 @ 11:00 |See the dentist\n");
  int status = -1;
  // HOME and -D both point into the test's directory, so calcurse neither reads nor changes the
  // data of the user who runs the tests.
  std::string said = runCommand({"sh", "-c",
                                 "HOME=" + tool.path() + " calcurse -D " + tool.path() +
                                     " -xical > " + tool.path() + "/calcurse.ics"},
                                &status);
  ASSERT_EQ(status, 0) << said;
  const std::string file = tool.file("calcurse.ics");

  CommandResult first = import(file);
  ASSERT_EQ(first.status, kExitOk) << first.err;
  // The whole output is compared here, so the order counts too: the skipped event, the warning,
  // then the summary. The six to-dos are 5 current jobs and 1 completed one; the appointment is
  // the 1 skipped.
  EXPECT_EQ(first.out,
            "skipped: event \"See the dentist\": it is an event (VEVENT); only to-dos (VTODO) "
            "come in\n"
            "warning: to-do \"Mend the fence that leans since the storm of last winter, at "
            "last\": the summary is longer than 55 characters; it comes in cut\n"
            "Imported from " +
                file +
                " (an iCalendar file): 5 current jobs, 0 future jobs, 1 into the history; 0 "
                "already there, 1 skipped.\n");
  // Priorities 1, 3, 5 and 7 of the to-do file arrive as 1, 2, 3 and 4, and a to-do without one as
  // 5. The completed "[-2]" expects 0, because a history record holds no priority.
  const struct {
    const char* description;
    Place place;
    int priority;
  } cases[] = {
      {"Call the plumber", Place::Current, 1},
      {"Water the plants", Place::Current, 2},
      {"Sort the receipts", Place::Current, 3},
      {"Mend the fence that leans since the storm of last winter", Place::Current, 4},
      {"Read the manual", Place::Current, 5},  // no priority: E
      {"Pay the rent", Place::History, 0},
      {"See the dentist", Place::Nowhere, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    Found found = findJob(dir, c.description);
    EXPECT_EQ(found.place, c.place);
    EXPECT_EQ(found.priority, c.priority);
    EXPECT_EQ(found.function, "");
    // The export gives no dates: entered, or completed, today.
    if (c.place == Place::Current) {
      EXPECT_EQ(found.entered, "2027-03-10");
    } else if (c.place == Place::History) {
      EXPECT_EQ(found.date, "2027-03-10");
    }
  }

  // The to-dos have no UID: the second import knows them by their content.
  expectNothingNewAgain(
      file, "Imported from " + file +
                " (an iCalendar file): 0 current jobs, 0 future jobs, 0 into the history; 6 "
                "already there, 1 skipped.");
}

// ---- an iCalendar file with UIDs ---------------------------------------------

TEST_F(JobImport, ToDosKeepTheirUidsAsIdentityAndEndsAreNamed) {
  // Each entry tries one path: call-1 has a priority, two categories and a creation date, review-1
  // a weekly rule and a due date after today, rent-1 a completion date, idea-1 a cancelled status,
  // and note-1 is no to-do at all.
  tool.write("tasks.ics",
             "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n"
             "BEGIN:VTODO\r\nUID:call-1\r\nSUMMARY:Call the plumber\r\nPRIORITY:3\r\n"
             "CATEGORIES:Home,Repairs\r\nCREATED:20270301T090000Z\r\nEND:VTODO\r\n"
             "BEGIN:VTODO\r\nUID:review-1\r\nSUMMARY:Weekly review\r\n"
             "DTSTART;VALUE=DATE:20270315\r\nDUE;VALUE=DATE:20270315\r\n"
             "RRULE:FREQ=WEEKLY\r\nEND:VTODO\r\n"
             "BEGIN:VTODO\r\nUID:rent-1\r\nSUMMARY:Pay the rent\r\nSTATUS:COMPLETED\r\n"
             "COMPLETED:20270305T120000Z\r\nEND:VTODO\r\n"
             "BEGIN:VTODO\r\nUID:idea-1\r\nSUMMARY:Old idea\r\nSTATUS:CANCELLED\r\n"
             "END:VTODO\r\n"
             "BEGIN:VJOURNAL\r\nUID:note-1\r\nSUMMARY:Met the neighbours\r\nEND:VJOURNAL\r\n"
             "END:VCALENDAR\r\n");
  CommandResult first = import(tool.file("tasks.ics"));
  ASSERT_EQ(first.status, kExitOk) << first.err;
  EXPECT_EQ(linesOf(first),
            sorted({"skipped: to-do \"Old idea\": it is cancelled",
                    "skipped: journal entry \"Met the neighbours\": it is a journal entry "
                    "(VJOURNAL); only to-dos (VTODO) come in"}));
  // PRIORITY:3 becomes 2, the first of the two categories becomes the function, and FREQ=WEEKLY
  // becomes recurrence 2. The UID of each entry that came in is its identity in the data set.
  const struct {
    const char* description;
    Place place;
    int priority;
    const char* function;
    const char* date;
    int recurrence;
    const char* id;
  } cases[] = {
      {"Call the plumber", Place::Current, 2, "Home", "", 0, "call-1"},
      {"Weekly review", Place::Future, 0, "", "2027-03-15", 2, "review-1"},
      {"Pay the rent", Place::History, 0, "", "2027-03-05", 0, "rent-1"},
      {"Old idea", Place::Nowhere, 0, "", "", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    Found found = findJob(dir, c.description);
    EXPECT_EQ(found.place, c.place);
    EXPECT_EQ(found.priority, c.priority);
    EXPECT_EQ(found.function, c.function);
    EXPECT_EQ(found.date, c.date);
    EXPECT_EQ(found.recurrence, c.recurrence);
    EXPECT_EQ(found.id, c.id);
  }
  EXPECT_EQ(findJob(dir, "Call the plumber").entered, "2027-03-01");

  // The three entries that came in are known again; the cancelled to-do and the journal entry are
  // skipped each time, so they count as 2 skipped and not as already there.
  expectNothingNewAgain(tool.file("tasks.ics"),
                        "Imported from " + tool.file("tasks.ics") +
                            " (an iCalendar file): 0 current jobs, 0 future jobs, 0 into "
                            "the history; 3 already there, 2 skipped.");
}

// ---- Taskwarrior ------------------------------------------------------------

class TaskwarriorImport : public JobImport {
 protected:
  // task with the test's own TASKRC, TASKDATA and HOME, answering no question.
  std::string task(const std::string& arguments) const {
    int status = -1;
    // The arguments become part of a shell line, so callers may quote a description or redirect
    // the output. A redirection of theirs stands before the 2>&1, so error text then goes to the
    // same file.
    std::string said = runCommand(
        {"sh", "-c",
         "HOME=" + tool.path() + " TASKRC=" + tool.path() + "/taskrc TASKDATA=" + tool.path() +
             "/task task rc.confirmation=off rc.recurrence.confirmation=no rc.verbose=nothing " +
             arguments + " 2>&1"},
        &status);
    // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value. A
    // failing command is reported and the test goes on.
    EXPECT_EQ(status, 0) << "task " << arguments << ":\n" << said;
    return said;
  }
  // The uuid Taskwarrior gave the task of a description (the recurring
  // task's own for status:recurring).
  std::string uuidOf(const std::string& description, const std::string& status) const {
    nlohmann::json tasks = nlohmann::json::parse(tool.read("export.json"));
    for (const nlohmann::json& t : tasks) {
      // The description alone is not enough: a recurring task and the occurrences made from it
      // share it and differ in status and uuid.
      if (t["description"] == description && t["status"] == status) return t["uuid"];
    }
    return "";
  }
};

TEST_F(TaskwarriorImport, PendingCompletedAndRecurringTasksComeInOnce) {
  SKIP_WITHOUT("task", "taskwarrior");
  // An empty settings file is enough: task finds one and does not have to ask whether to make it.
  tool.write("taskrc", "");
  const std::string longText =
      "Write the letter to the council about the bins, the lamp and the bench";
  // "Household" has 9 characters and a function name holds 6, so the job ends up under "Househ",
  // with a warning and a new function.
  task("add Call the plumber priority:H project:Household entry:2027-03-01");
  task("add Read the manual priority:M project:Home");
  task("add Sort the receipts priority:L");
  task("add Paint the door");
  // This date lies before kToday, so the task is expected among the current jobs. The due dates in
  // 2040 lie after it and lead to future jobs.
  task("add Return the books due:2027-03-01");
  task("add Water the plants due:2040-03-04 project:Garden entry:2027-02-02");
  task("add " + longText);
  task("add Pay the rent project:Money entry:2027-01-02");
  task("description:'Pay the rent' done");
  // done stamps the task with the time of the machine's clock; the end is then set by hand so that
  // the history date can be checked.
  task("description:'Pay the rent' modify end:2027-03-05");
  task("add Old idea");
  task("description:'Old idea' delete");
  task("add Weekly review due:2040-01-07 recur:weekly project:Work entry:2027-01-03");
  task("add Water the orchids due:2040-01-10 recur:2weeks");
  task("add File the taxes due:2040-01-15 recur:quarterly");
  task("add Renew the insurance due:2040-02-01 recur:yearly");
  task("add Stretch due:2040-01-07 recur:daily");
  // Monthly is a recurrence orv has, but not from the 31st, a day that some months lack; this task
  // must be skipped.
  task("add Pay the bills due:2040-01-31 recur:monthly");
  // The first review done (Taskwarrior makes a recurring task's instances
  // at the next command): its task comes back on the date after.
  task("export > /dev/null");
  // +INSTANCE picks the occurrence, since the recurring task itself has the same description and
  // must stay open.
  task("description:'Weekly review' +INSTANCE done");
  task("description:'Weekly review' status:completed modify end:2027-03-06");
  task("export > " + tool.path() + "/export.json");
  const std::string file = tool.file("export.json");

  CommandResult first = import(file);
  ASSERT_EQ(first.status, kExitOk) << first.err;
  // In the order of the export, which is Taskwarrior's own.
  EXPECT_EQ(linesOf(first),
            sorted({"warning: task \"Call the plumber\": the project is longer than 6 "
                    "characters; it comes in cut",
                    "new function: \"Househ\" (a project of the file)",
                    "new function: \"Garden\" (a project of the file)",
                    "warning: task \"" + longText +
                        "\": the description is longer than 55 characters; it comes in cut",
                    "new function: \"Work\" (a project of the file)",
                    "skipped: task \"Old idea\": it is deleted",
                    "skipped: task \"Stretch\": its recurrence (recur:daily from 2040-01-07) is "
                    "none of orv's",
                    "skipped: task \"Pay the bills\": its recurrence (recur:monthly from "
                    "2040-01-31) is none of orv's",
                    "skipped: 5 pending occurrences of recurring tasks: each comes back with its "
                    "recurring future job"}));
  // The 8 skipped are the deleted task, the two recurrences orv does not have and the 5 pending
  // occurrences. The 2 in the history are the rent and the completed review.
  EXPECT_EQ(summaryOf(first),
            "Imported from " + file +
                " (a Taskwarrior export): 6 current jobs, 5 future jobs, 2 into the history; 0 "
                "already there, 8 skipped.");
  // The weekly review was first due on 2040-01-07; with that occurrence done its future job stands
  // 7 days later, on 2040-01-14. The other recurring jobs keep their first date.
  const struct {
    std::string description;
    Place place;
    int priority;
    const char* function;
    const char* date;
    int recurrence;
    const char* entered;  // nullptr: the day Taskwarrior entered it
  } cases[] = {
      {"Call the plumber", Place::Current, 1, "Househ", "", 0, "2027-03-01"},
      {"Read the manual", Place::Current, 2, "Home", "", 0, nullptr},
      {"Sort the receipts", Place::Current, 3, "", "", 0, nullptr},
      {"Paint the door", Place::Current, 5, "", "", 0, nullptr},
      {"Return the books", Place::Current, 5, "", "", 0, nullptr},  // due before today
      {longText, Place::Current, 5, "", "", 0, nullptr},
      {"Water the plants", Place::Future, 0, "Garden", "2040-03-04", kOneTime, "2027-02-02"},
      {"Weekly review", Place::Future, 0, "Work", "2040-01-14", 2, "2027-01-03"},
      {"Water the orchids", Place::Future, 0, "", "2040-01-10", 3, nullptr},
      {"File the taxes", Place::Future, 0, "", "2040-01-15", 5, nullptr},
      {"Renew the insurance", Place::Future, 0, "", "2040-02-01", 7, nullptr},
      {"Pay the rent", Place::History, 0, "Money", "2027-03-05", 0, nullptr},
      {"Stretch", Place::Nowhere, 0, "", "", 0, nullptr},
      {"Pay the bills", Place::Nowhere, 0, "", "", 0, nullptr},
      {"Old idea", Place::Nowhere, 0, "", "", 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    Found found = findJob(dir, c.description);
    EXPECT_EQ(found.place, c.place);
    EXPECT_EQ(found.priority, c.priority);
    EXPECT_EQ(found.function, c.function);
    EXPECT_EQ(found.date, c.date);
    EXPECT_EQ(found.recurrence, c.recurrence);
    if (c.entered) {
      EXPECT_EQ(found.entered, c.entered);
    }
    // Chooses which task's uuid to expect. A future job that does not recur, such as "Water the
    // plants", is still a pending task to Taskwarrior, so just the recurring ones are looked up as
    // recurring.
    const char* status = c.place == Place::Future && c.recurrence != kOneTime ? "recurring"
                         : c.place == Place::History                          ? "completed"
                                                                              : "pending";
    if (c.place != Place::Nowhere) {
      EXPECT_EQ(found.id, uuidOf(c.description, status));
    }
  }
  // The review's occurrence done goes into the history on its end date.
  HistoryFile history = HistoryFile::openForViewing(dir.file(kHistoryFileName));
  // The header and two completed jobs make 3 the last record. findJob would stop at the review's
  // future job, so its history record is read by number here.
  ASSERT_EQ(history.lastRecord(), 3);
  EXPECT_EQ(isoOf(history.readRecord(2).date), "2027-03-05");
  EXPECT_EQ(trimRight(history.readRecord(3).description), "Weekly review");
  EXPECT_EQ(isoOf(history.readRecord(3).date), "2027-03-06");

  expectNothingNewAgain(
      file, "Imported from " + file +
                " (a Taskwarrior export): 0 current jobs, 0 future jobs, 0 into the history; 13 "
                "already there, 8 skipped.");
}

// Each recur value Taskwarrior takes, as orv's kind (0: skipped): those it
// steps by calendar months ("monthly", "1m", "P1M") and by 7 or 14 days;
// "month", "year" and "1y" are 30 and 365 days to it, which no kind is.
TEST(TaskwarriorRecurrence, EachRecurValueAsOrvsKind) {
  const struct {
    const char* recur;
    int kind;
  } cases[] = {
      {"weekly", 2},     {"week", 2},      {"1w", 2},       {"1wk", 2},       {"P1W", 2},
      {"7d", 2},         {"P7D", 2},       {"biweekly", 3}, {"fortnight", 3}, {"2weeks", 3},
      {"2w", 3},         {"14d", 3},       {"P2W", 3},      {"monthly", 4},   {"1m", 4},
      {"P1M", 4},        {"quarterly", 5}, {"1q", 5},       {"3m", 5},        {"P3M", 5},
      {"semiannual", 6}, {"6m", 6},        {"2q", 6},       {"P6M", 6},       {"annual", 7},
      {"yearly", 7},     {"P1Y", 7},       {"12m", 7},      {"daily", 0},     {"weekdays", 0},
      {"month", 0},      {"1mo", 0},       {"year", 0},     {"1y", 0},        {"bimonthly", 0},
      {"biannual", 0},   {"3weeks", 0},    {"P1D", 0},      {"quarter", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.recur);
    // A hand-written export with one task, so this test runs without Taskwarrior. The due date is
    // the 7th, a day each month has, so the recur value alone decides: "monthly" from the 31st
    // would be skipped.
    std::string text = std::string(
                           "[{\"uuid\":\"u\",\"status\":\"recurring\",\"description\":\"Job\","
                           "\"due\":\"20400107T120000Z\",\"mask\":\"\",\"recur\":\"") +
                       c.recur + "\"}]";
    std::optional<ImportSource> source = taskwarriorSource(text);
    ASSERT_TRUE(source);
    ASSERT_EQ(source->entries.size(), 1u);
    const ImportEntry& entry = source->entries[0];
    EXPECT_EQ(entry.item.ruleKind, c.kind);
    // The two must agree: an entry has a reason for skipping exactly when no kind was found for
    // it.
    EXPECT_EQ(entry.skipped.empty(), c.kind != 0) << entry.skipped;
  }
}

// ---- refusals ---------------------------------------------------------------

// A calendar of n to-dos ("Job 1" ...) with UIDs, each with the lines given.
std::string calendarOf(int n, const std::string& lines = "") {
  // The given lines go in right before END:VTODO, so each must end with its own line break. The
  // number in the UID keeps the to-dos apart, so that none is taken for another.
  std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n";
  for (int i = 1; i <= n; ++i) {
    text += "BEGIN:VTODO\r\nUID:job-" + std::to_string(i) + "\r\nSUMMARY:Job " + std::to_string(i) +
            "\r\n" + lines + "END:VTODO\r\n";
  }
  return text + "END:VCALENDAR\r\n";
}

TEST_F(JobImport, FilesItCannotReadAreRefusedWithNothingWritten) {
  tool.write("notes.txt", "Call the plumber\nWater the plants\n");
  tool.write("other.json", "[{\"name\": \"a list of something else\"}]");
  tool.write("broken.ics", "this is no calendar\n");
  // notes.txt and broken.ics both lack BEGIN:VCALENDAR, yet each has its own message. other.json
  // is valid JSON and a list, but its entry is no task.
  const struct {
    std::string file;
    std::string message;
  } cases[] = {
      {tool.file("missing.ics"), ": no such file"},
      {tool.path(), ": a folder, not a file"},
      {tool.file("notes.txt"), ": neither an iCalendar file (BEGIN:VCALENDAR) nor a Taskwarrior"},
      {tool.file("other.json"), ": no Taskwarrior export"},
      {tool.file("broken.ics"), ": no iCalendar file libical can read"},
  };
  std::string before = dataFiles(dir);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    CommandResult result = import(c.file);
    EXPECT_EQ(result.status, kExitUsage);
    EXPECT_NE(result.err.find("orv: --import " + c.file + c.message), std::string::npos)
        << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(dataFiles(dir), before);
  }
}

TEST_F(JobImport, WhatWouldOverfillATableIsRefusedSayingHowMany) {
  // Record 1 is the header, so kMaxHistoryRecord - 1 jobs would fill the history; one fewer is
  // written, which leaves a single place free.
  std::vector<HistoryRecord> fullHistory(
      kMaxHistoryRecord - 2, HistoryRecord{"01-02-27", fitDescription("Done"), "      "});
  // The numbers in the messages follow from the fill: 48 + 5 current jobs are 3 over 50, 97 + 3
  // future records are 1 over 99, and 3 completed jobs for one free place are 2 too many.
  const struct {
    const char* name;
    std::function<void(const TempDataDir&)> fill;
    std::string calendar;
    std::string message;
  } cases[] = {
      {"current jobs",
       [](const TempDataDir& d) { writeStore(d, storeWith({"Home"}, numberedJobs(48))); },
       calendarOf(5), "3 current jobs would not fit (50 current jobs are the most)"},
      {"future jobs",
       [](const TempDataDir& d) {
         writeFuture(d, std::vector<FutureJobRecord>(97, futureJob("01-02-40", "Later")));
       },
       calendarOf(3, "DUE;VALUE=DATE:20400102\r\n"),
       "1 future job would not fit (99 future records are the most"},
      {"history", [&](const TempDataDir& d) { writeHistory(d, fullHistory); },
       calendarOf(3, "STATUS:COMPLETED\r\nCOMPLETED:20270301T120000Z\r\n"),
       "2 completed jobs would not fit (the history holds 32766 at the most)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDataDir data;
    writeStore(data, storeWith({"Home"}, {}));
    writeFuture(data, {});
    // Runs after the two base files are written and replaces the one its case is about. Each case
    // has a data directory of its own, so a full table does not carry over to the next.
    c.fill(data);
    tool.write("jobs.ics", c.calendar);
    std::string before = dataFiles(data);
    CommandResult result = orv(data, {"--import", tool.file("jobs.ics")}, kToday);
    // A full table ends with kExitFailure, unlike an unreadable file, which ends with kExitUsage.
    EXPECT_EQ(result.status, kExitFailure);
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("Nothing was imported."), std::string::npos) << result.err;
    // All or nothing: even the jobs that would still have fitted must not be in the files.
    EXPECT_EQ(dataFiles(data), before);
  }
}

}  // namespace
}  // namespace orvante::test
