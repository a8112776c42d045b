/*
 * Tells the user of future jobs that are due or overdue, each once a day. A run reads the future
 * jobs, drops those whose fingerprints are already kept for today, delivers the rest as one
 * notification and then records them. Delivery has to come before recording, because a recorded
 * job is left out for the rest of the day.
 */
#include "orv/cli/reminder.h"

#include <string>

#include "orv/cli/reminded_jobs.h"
#include "shared/dates/calendar_dates.h"
#include "shared/settings/user_settings.h"
#include "shared/store/data_dir.h"
#include "shared/store/recovery.h"
#include "shared/text/text_export.h"

namespace orvante {
namespace {

// "1 job comes due today", "3 jobs come due today"; the overdue ones are
// due today too, since orv brings them in at its next start.
std::string summaryOf(std::size_t count) {
  return count == 1 ? "1 job comes due today" : std::to_string(count) + " jobs come due today";
}

std::string lineOf(const FutureJobRecord& record, const JobDue& job) {
  std::string line = textFromCodePage437(trimRight(record.description));
  return job.overdue ? line + " (due " + isoDate(job.due) + ")" : line;
}

// job.record is an index into the very read the due jobs were worked out from; with another read
// it could name a different job.
const FutureJobRecord& recordOf(const FutureJobsRead& future, const JobDue& job) {
  return future.records[static_cast<std::size_t>(job.record)];
}

// The jobs due that were not reminded of today yet.
std::vector<JobDue> notRemindedOf(const FutureJobsRead& future, const std::vector<JobDue>& due,
                                  const RemindedJobs& reminded) {
  std::vector<JobDue> fresh;
  for (const JobDue& job : due) {
    // Two jobs alike in every fingerprinted field are both listed when found in the same run, but
    // a twin added later that day counts as already reminded of.
    if (!reminded.fingerprints.contains(reminderFingerprint(recordOf(future, job)))) {
      fresh.push_back(job);
    }
  }
  return fresh;
}

void printReminder(std::ostream& out, const Notification& notification) {
  out << notification.summary << '\n';
  for (const std::string& line : notification.bodyLines) out << line << '\n';
  // Buffered output may fail only when flushed, so the stream is checked afterwards; the throw
  // keeps unprinted jobs from being recorded.
  out.flush();
  if (!out) throw FatalError("the reminder could not be written to standard output");
}

// Shows the notification on the session bus, or prints it without one.
void deliver(const Notification& notification, const EnvironmentLookup& environment,
             std::ostream& out) {
  std::optional<std::string> bus = sessionBusAddress(environment);
  if (!bus) return printReminder(out, notification);
  // Printing is only for a missing bus address. A failure on the bus ends the run before anything
  // is recorded, so the next run tries the same jobs again.
  if (std::optional<std::string> failure = showNotification(*bus, notification)) {
    throw FatalError(*failure + ": the reminder was not shown");
  }
}

std::string stateDirectoryFrom(const EnvironmentLookup& environment) {
  std::string directory = stateDirectoryPath(environment);
  if (directory.empty()) {
    throw FatalError("no directory to keep the reminders in: neither " +
                     std::string(kXdgStateHomeVariable) + " nor HOME names one");
  }
  return directory;
}

}  // namespace

Notification reminderOf(const FutureJobsRead& future, const std::vector<JobDue>& jobs) {
  Notification notification{kReminderAppName, summaryOf(jobs.size()), {}, Urgency::Normal};
  for (const JobDue& job : jobs) {
    notification.bodyLines.push_back(lineOf(recordOf(future, job), job));
    // One overdue job among several makes the whole notification critical.
    if (job.overdue) notification.urgency = Urgency::Critical;
  }
  return notification;
}

int remindFromCommandLine(const ParsedOptions&, CommandContext& context) {
  requireDataSet(context.dataPrefix, DataSetNeed::CurrentAndFutureJobs);
  FutureJobsRead future = readFutureJobs(jobFileToRead(context.dataPrefix, kFutureFileName));
  const CalendarDate today = calendarDateOf(todayFromSystemDate(context.systemDate));
  const EnvironmentLookup environment = processEnvironment();
  const std::string stateDirectory = stateDirectoryFrom(environment);

  RemindedJobs reminded = remindedOn(stateDirectory, isoDate(today));
  // With 0 days ahead, jobs due tomorrow wait for tomorrow's run.
  std::vector<JobDue> fresh = notRemindedOf(future, jobsDueWithin(future, today, 0), reminded);
  if (fresh.empty()) return kExitOk;
  deliver(reminderOf(future, fresh), environment, context.out);
  for (const JobDue& job : fresh) {
    reminded.fingerprints.insert(reminderFingerprint(recordOf(future, job)));
  }
  // The set still holds what earlier runs recorded today: two fingerprints read and one fresh job
  // give a file of three. If this save fails, the reminder has already been delivered and will
  // come again.
  saveReminded(stateDirectory, reminded);
  return kExitOk;
}

}  // namespace orvante
