// ORVJOBS.IDS, the identity of every job: the job files have no field for
// one, so this file, beside them, says which job each record is. A job gets
// its identity when it is first saved and keeps it through every change the
// programs of the suite make (an edit, a deferral, its activation, a new
// order of the functions, a correction in the history); the vdir item of a
// job carries the same text as its UID, so a merge knows a job's item
// without comparing contents.
//
// The file is written in the same change of the journal as the data file it
// describes, so the two never disagree. Each line names a record by its
// place and carries a fingerprint of the record's entry date (or completion
// date) and description: a record another tool changed or moved no longer
// matches its line and is known only by its content again, as a job of a
// data set from before this file was kept.
//
// CR LF text: a first line "ORVJOBS 1", then one line per record of four
// tab-separated fields: the file (C current, F future, H history), the place
// (a current job's place among the live jobs saved, which is its slot at the
// next load; a future or history record's number), the fingerprint (16 hex
// digits) and the identity (bytes below "!", above "~" and "%" as %XX). Only
// the newest history records keep a line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/dates/dates.h"
#include "shared/store/current_jobs.h"
#include "shared/store/future_file.h"
#include "shared/store/history_file.h"

namespace orvante {

inline constexpr const char* kJobIdsFileName = "ORVJOBS.IDS";
// History records that keep their identity: far more than are completed
// between two merges.
inline constexpr int kMaxHistoryIds = 1000;

struct JobIdLine {
  int place = 0;
  std::uint64_t print = 0;
  std::string id;

  bool operator==(const JobIdLine&) const = default;
};

struct JobIds {
  std::vector<JobIdLine> current;  // by place
  std::vector<JobIdLine> future;   // by record number
  std::vector<JobIdLine> history;  // by record number, the newest kMaxHistoryIds

  bool operator==(const JobIds&) const = default;
};

// A new identity, unlike any other: "orvante-" and 16 random hex digits.
std::string newJobId();

// The fingerprint a line keeps of its record.
std::uint64_t recordPrint(const DateText& date, std::string_view description);

// The identities the file holds; none when there is no file. A damaged file
// is taken for none (damaged is then set): every job is known by its content
// until the next change writes the file again.
struct JobIdsRead {
  JobIds ids;
  bool damaged = false;
};
JobIdsRead readJobIds(const std::string& path);
std::string jobIdsBytes(const JobIds& ids);
std::optional<JobIds> decodeJobIds(std::string_view bytes);

// ---- the current jobs ----

// Gives each live job just loaded its identity (a job whose line does not
// match it keeps none).
void takeCurrentIds(const JobIds& ids, CurrentJobs& jobs);
// The lines of the current jobs as saved; a live job without an identity is
// given a new one first.
void noteCurrentIds(JobIds& ids, CurrentJobs& jobs);

// ---- the future records ----

// The identity of record n as read; empty when its line does not match it.
std::string futureIdOf(const JobIds& ids, int n, const FutureJobRecord& record);
// The line of record n as written (a deleted record loses its line); a live
// record without an identity is given a new one first.
void noteFutureId(JobIds& ids, int n, FutureJobRecord& record);
// The lines of every future record (index = record number; 0 and 1 unused),
// after records were moved or renumbered; each record carries its identity.
void noteAllFutureIds(JobIds& ids, std::vector<FutureJobRecord>& records);

// ---- the history ----

std::string historyIdOf(const JobIds& ids, int n, const HistoryRecord& record);
// The line of a history record written (appended or corrected) as id; the
// oldest lines go past kMaxHistoryIds. An empty id removes the line.
void noteHistoryId(JobIds& ids, int n, const HistoryRecord& record, const std::string& id);

}  // namespace orvante
