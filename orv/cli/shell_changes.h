// The changes of the jobs a shell command makes (orv --done, --delete,
// --edit, --defer, --new-function), each as the screen makes it: completed
// into the history as H does, deleted as D does, corrected as Edit does,
// deferred to a one-time future job as Defer does, a function named as the
// add's "Need new Function?" names one.
//
// Each change is made on the data set as loaded under the reservation and
// comes back unwritten, as the writes of one change of the journal: the
// command line commits it (commitShellChange), and an open session can make
// the same change on what it holds. A refusal is thrown before anything is
// changed.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "shared/dates/calendar_dates.h"
#include "shared/dates/dates.h"
#include "shared/store/change_journal.h"
#include "shared/store/current_jobs.h"
#include "shared/store/future_file.h"
#include "shared/store/history_file.h"
#include "shared/store/job_ids.h"

namespace orvante {

// What a change is made on.
struct ShellDataSet {
  const CurrentJobs& jobs;  // as loaded, each live job with its identity
  const JobIds& ids;        // ORVJOBS.IDS as loaded
  Today today;              // the day of a completion
  std::string systemDate;   // MM-DD-YYYY and HH:MM:SS: the stamp of CURDAT.OVT
  std::string systemTime;
};

struct ShellChange {
  // The writes of the data files, one change of the journal; ORVJOBS.IDS is
  // not among them (commitShellChange adds it where the identities changed).
  ChangeSet change;
  CurrentJobs jobs;          // the current jobs as the change leaves them
  JobIds ids;                // the identities as the change leaves them
  std::string confirmation;  // a line for each job changed, each ending in '\n'
};

// The jobs in slots into the history, completed today, in the order given,
// with their identities; out of the current jobs in the same change. Throws
// FatalError when the history has no room for them.
ShellChange jobsDone(const ShellDataSet& set, HistoryFile& history, const std::vector<int>& slots);

// The jobs in slots deleted.
ShellChange jobsDeleted(const ShellDataSet& set, const std::vector<int>& slots);

// What an edit changes of a job; what is not given stays.
struct JobCorrection {
  std::optional<std::string> description;  // 55 characters of code page 437
  std::optional<int> priority;             // 1..5
  std::optional<int> functionSlot;         // 1..16
};
ShellChange jobCorrected(const ShellDataSet& set, int slot, const JobCorrection& correction);

// The job in slot to a one-time future job on due, keeping its entry date,
// function and identity; it leaves the current jobs in the same change.
// Throws UsageError for a day not after today, FatalError for a full
// future-jobs file. Once the change is decided the file counts the record
// and has its header brought up to date at its next maintenance pass.
ShellChange jobDeferred(const ShellDataSet& set, FutureFile& future, int slot,
                        const CalendarDate& due);

// A function named in the first free slot. name is code page 437: up to 6
// characters, no control character or double quote, its first letter raised
// as the screen raises it. Throws UsageError for such a name, one a function
// has already in any case, or one whose first character another function's
// name begins with (the screen's first-letter question could not choose it);
// FatalError when no slot is free.
ShellChange functionNamed(const ShellDataSet& set, const std::string& name);

// Commits the change, with ORVJOBS.IDS when its identities differ from
// before (see commitChanges for what it throws).
void commitShellChange(const std::string& prefix, const ShellChange& shell, const JobIds& before);

}  // namespace orvante
