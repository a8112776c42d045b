// orv --import FILE: the to-dos of another tool's export brought in at
// once, for a user leaving that tool (import_sources.h reads the file).
// Open to-dos become current jobs, or future ones (one-time when due after
// today, recurring of orv's kind), through the sync's mapping; completed
// ones go into the history on their completion day.
//
// Read, plan, apply: the data set is read under its reservation, the import
// worked out in memory (planImport), and then written as one change of the
// journal (CURDAT.OVT whole, the new FUTDAT.OVT records, the HISTORY.OVT
// appends and ORVJOBS.IDS whole), all or nothing. What is there already is
// not brought in again: a to-do by its identity, which the job keeps (the
// UID, the task's uuid), or, where the file gives none, by its content.
#pragma once

#include <string>
#include <vector>

#include "orv/cli/import_sources.h"
#include "orv/session_requests.h"
#include "shared/command_line.h"
#include "shared/dates/dates.h"
#include "shared/store/current_jobs.h"
#include "shared/store/future_file.h"
#include "shared/store/history_file.h"

namespace orvante {

// What the data set holds, as the import compares it.
struct ImportInput {
  CurrentJobs jobs;                     // each live job with its identity
  std::vector<FutureJobRecord> future;  // records 2.. with their identities (index = number)
  int futureLast = 1;                   // the future file's last record
  std::vector<HistoryRecord> history;   // records 2.. with their identities
  int historyLast = 1;                  // the history's last record
  Today today;
};

struct ImportCounts {
  int current = 0;
  int future = 0;
  int history = 0;
  int alreadyThere = 0;
  int skipped = 0;  // named ones and occurrences
  int occurrences = 0;
};

// What an import adds.
struct ImportPlan {
  CurrentJobs jobs;  // the new current jobs after the others, the new functions named
  bool jobsChanged = false;
  std::vector<FutureJobRecord> appended;      // after the future file's last record
  std::vector<HistoryRecord> historyAppends;  // in order of their days
  std::vector<std::string> lines;             // warnings, new functions, skipped, UTF-8
  ImportCounts counts;
};

// The import, in memory.
ImportPlan planImport(const ImportSource& source, const ImportInput& input);

// Why the plan does not fit the data files (how many of each table would
// not fit), empty when it does.
std::string roomRefusal(const ImportPlan& plan, const ImportInput& input);

// The line after the others: what came in, what was there and skipped.
std::string importSummary(const ImportPlan& plan, const ImportSource& source,
                          const std::string& path);

// The command: --import FILE. While orv is open on the data directory, the
// file (by its full name) goes to its session, which imports it.
int importFromCommandLine(const ParsedOptions& options, CommandContext& context);
// orv --import handed to the open session: the file imported into what the
// session holds, saved with the request's record in one change.
int importInSession(SessionRun& run);

}  // namespace orvante
