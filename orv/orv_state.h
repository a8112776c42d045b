// Everything ORV holds while it runs: one object, created at start-up and
// passed to every screen and command.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "orv/future_list.h"
#include "orv/list_window.h"
#include "shared/console/console.h"
#include "shared/dates/dates.h"
#include "shared/store/current_jobs.h"
#include "shared/store/data_dir.h"
#include "shared/store/future_file.h"
#include "shared/store/history_file.h"
#include "shared/store/job_ids.h"

namespace orvante {

enum class ScreenState { Menu, List, AfterHelp };
// Where a job added through the entry routine comes from.
enum class JobSource { FutureRecord, Typed };

// What the merges with the vdir keep from one to the next (orv/sync/
// session_vdir.h): made, read and changed by the merge's module alone.
struct SessionVdir;

inline constexpr char kAllFunctions = 0;  // the one-function selection "All"

// The current jobs in display order: slots of live records.
struct JobView {
  std::array<int, kMaxJobs + 1> slots{};  // positions 1..count
  int count = 0;
};

struct OrvState {
  explicit OrvState(Console& c) : console(c) {}

  Console& console;
  std::string dataPrefix;           // the CAL value, put before every file name
  std::optional<DataDirLock> lock;  // the reservation of the data directory
  Today today;
  CurrentJobs jobs;
  JobIds ids;                        // ORVJOBS.IDS as the disk holds it
  bool currentJobsSaved = false;     // CURDAT.OVT written at least once in this run
  std::optional<FutureFile> future;  // FUTDAT.OVT, open from start-up to exit

  ScreenState screen = ScreenState::Menu;
  PositionRequest position = PositionRequest::FromTop;
  JobSource jobSource = JobSource::FutureRecord;
  ListOrder currentOrder = ListOrder::ByPriority;
  char selectedLetter = kAllFunctions;  // for OneFunction
  JobView view;
  ListWindow window;
  std::optional<HistoryFile> history;  // opened at its first use, then kept open

  // The future-jobs screen: its copy of the file, the kinds named under the
  // list, the order shown and the window over it.
  FutureList futureList;
  KindsSeen kindsSeen{};
  FutureListOrder futureOrder;
  ListWindow futureWindow;

  std::shared_ptr<SessionVdir> sessionVdir;  // made at the first merge

  std::string path(const char* fileName) const { return dataPrefix + fileName; }
};

}  // namespace orvante
