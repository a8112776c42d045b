#include "orv/startup.h"

#include <filesystem>
#include <system_error>

#include "orv/orv_tables.h"
#include "shared/program_main.h"
#include "shared/settings/data_prefix.h"
#include "shared/store/current_file.h"
#include "shared/store/data_dir.h"
#include "shared/store/data_set.h"

namespace orvante {

namespace {

bool fileExists(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::exists(path, ignored);
}

// The directory the data files are in: everything before the file name of a
// data path ("." when the prefix names no directory).
std::string dataDirectory(const std::string& prefix) {
  std::filesystem::path parent =
      std::filesystem::path(dataPath(prefix, kCurrentFileName)).parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

bool directoryExists(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::is_directory(path, ignored);
}

void showTitleLine(Console& console) {
  console.setColor(kWhite, kBlack);
  console.moveCursor(kTitleRow, kTitleColumn);
  console.print(titleLine());
}

}  // namespace

std::string titleLine() {
  return std::string(kProductTitle) + " personal job list   Version " + kSuiteVersion + " of " +
         kSuiteBuildDate;
}

StartOutcome startUp(OrvState& state) {
  Console& console = state.console;
  state.dataPrefix = dataPrefix(console.environmentLookup()).prefix;
  state.today = todayFromSystemDate(console.systemDate());
  if (!directoryExists(dataDirectory(state.dataPrefix))) return StartOutcome::NeedsRepair;
  // Without a store there is no data set yet: orvfix asks before anything,
  // the reservation's lock file included, is made in the directory.
  std::string currentPath = state.path(kCurrentFileName);
  if (!fileExists(currentPath)) return StartOutcome::NeedsRepair;

  DataSetForChange set =
      openDataSetForChange(state.dataPrefix, state.lock, {.gaps = DataSetGaps::Reported});
  // From now on a command of a shell hands its change to this session
  // (session_requests.h) instead of being refused.
  state.lock->announce(SuiteProgram::Orv);
  if (set.gap == DataSetGap::NoCurrentFile) return StartOutcome::NeedsRepair;
  state.jobs = std::move(set.jobs);
  state.ids = std::move(set.ids);
  state.currentOrder = state.jobs.sortOption;

  // The title line is up before a future file that is missing or of another
  // version hands over to orvfix: the hand-over shows the screen as it is.
  console.setColor(kWhite, kBlack);
  console.clearScreen();
  showTitleLine(console);
  if (set.gap != DataSetGap::None) return StartOutcome::NeedsRepair;
  state.future = std::move(set.future);
  // What comes next (activation messages, then the menu) begins with a new
  // line: without a due job the menu's first line is row 3.
  console.moveCursor(2, 1);
  return StartOutcome::Ready;
}

}  // namespace orvante
