// Entering a job: a new current job typed in, one brought in from the future
// file at start-up, or the description and function of a future job.
#include "orv/job_entry.h"

#include "orv/functions.h"
#include "orv/line_editor.h"
#include "orv/orv_tables.h"
#include "shared/store/current_file.h"

namespace orvante {
namespace {

constexpr int kLetterBase = 64;  // "A" is 65
constexpr int kLetterCount = 26;
constexpr int kDigitDistance = 16;  // "1" is 49
constexpr int kDescriptionRow = 2;

bool tableIsFull(const CurrentJobs& jobs) {
  return jobs.count >= kMaxJobs;
}

void refuseFullTable(Console& console) {
  console.beep();
  console.printZone();
  console.print(" NO MORE ROOM. MAX=50  GO DO ONE!");
  console.endLine();
  console.printLine("After Removing/Deferring a job, eXit and restart program");
  console.print("Hit any key to proceed");
  console.waitKey();
  console.clearScreen();
}

bool isBlank(const std::string& text) {
  return text.find_first_not_of(' ') == std::string::npos;
}

// The job in slot made empty, given no function, before it is typed in.
void startTypedJob(OrvState& state, int slot) {
  JobRecord& job = state.jobs.job(slot);
  job = JobRecord{};
  job.functionSlot = kNoFunction;
}

// Description (a blank one gives false) and function of the job in slot. Its
// description holds what is typed at every key wait.
bool enterDescriptionAndFunction(OrvState& state, int slot) {
  Console& console = state.console;
  JobRecord& job = state.jobs.job(slot);
  console.clearScreen();
  console.print("   Enter Job description");
  console.endLine();
  console.setColor(kCyan);
  std::string description =
      lineEditor(console, kDescriptionRow, std::string(kDescriptionLength, ' '), &job.description);
  if (isBlank(description)) return false;
  job.description = description;
  console.print(std::string(1, static_cast<char>(kEnter)));
  console.endLine();
  console.setColor(kWhite);
  chooseFunction(state, slot);
  return true;
}

void makeLive(OrvState& state, int slot) {
  enterPriority(state, slot);
  state.jobs.unsavedChanges = true;
  state.jobs.job(slot).active = kActiveJob;
}

// The terminal went (a hang-up, SIGTERM) while a new job was being typed:
// a description typed so far is kept as a live job, with its function as
// chosen so far (none when not yet asked), priority E when not yet given and
// today's date; the save at the hang-up writes it. A blank one is dropped.
void keepJobBeingTyped(OrvState& state, int slot) {
  JobRecord& job = state.jobs.job(slot);
  if (isBlank(job.description)) {
    --state.jobs.count;
    return;
  }
  job.description = fitDescription(job.description);
  job.enteredDate = state.today.text;
  if (job.priority < 1) job.priority = kPriorityCount;
  job.active = kActiveJob;
  state.jobs.unsavedChanges = true;
}

// A new job typed in, in slot: false when its description is left blank.
bool enterTypedJob(OrvState& state, int slot) {
  JobRecord& job = state.jobs.job(slot);
  startTypedJob(state, slot);
  try {
    if (!enterDescriptionAndFunction(state, slot)) return false;
    job.enteredDate = state.today.text;
    makeLive(state, slot);
  } catch (const HangUpRequested&) {
    keepJobBeingTyped(state, slot);
    throw;
  }
  return true;
}

// A new current job at the end of the table, typed in or from the future
// record.
EntryOutcome enterCurrentJob(OrvState& state, const FutureJobFields* fromFuture) {
  Console& console = state.console;
  CurrentJobs& jobs = state.jobs;
  console.setColor(kWhite);
  if (tableIsFull(jobs)) {
    refuseFullTable(console);
    return EntryOutcome::TableFull;
  }
  int slot = ++jobs.count;
  JobRecord& job = jobs.job(slot);
  if (fromFuture != nullptr) {
    job.description = fitDescription(fromFuture->description);
    job.functionSlot = fromFuture->functionSlot;
    // A damaged entry date would make the next save a store that no start
    // reads: the job is then entered today.
    const DateText& entered = fromFuture->enteredDate;
    job.enteredDate = isEntryDate(entered) && entered != kNoDateText ? entered : state.today.text;
  } else {
    if (!enterTypedJob(state, slot)) {
      --jobs.count;
      return EntryOutcome::Cancelled;
    }
    return EntryOutcome::Added;
  }
  makeLive(state, slot);
  return EntryOutcome::Added;
}

}  // namespace

int priorityFromKey(std::uint8_t key) {
  int priority = key - kLetterBase;
  if (priority > kLetterCount) priority -= kCaseDistance;
  if (priority < 0) priority += kDigitDistance;
  if (priority < 1 || priority > kPriorityCount) priority = kPriorityCount;
  return priority;
}

void enterPriority(OrvState& state, int slot) {
  Console& console = state.console;
  console.print(" Priority (A to E): ");
  int priority = priorityFromKey(console.waitKey());
  console.print(priorityMark(priority));
  console.endLine();
  state.jobs.job(slot).priority = priority;
}

EntryOutcome jobEntry(OrvState& state, int slot) {
  if (slot == kEntrySlot) {
    startTypedJob(state, kEntrySlot);
    state.console.setColor(kWhite);
    return enterDescriptionAndFunction(state, kEntrySlot) ? EntryOutcome::Added
                                                          : EntryOutcome::Cancelled;
  }
  return enterCurrentJob(state, nullptr);
}

EntryOutcome activateFutureJob(OrvState& state, const FutureJobFields& fields) {
  return enterCurrentJob(state, &fields);
}

void keepFutureJobBeingTyped(OrvState& state) {
  CurrentJobs& jobs = state.jobs;
  if (tableIsFull(jobs)) return;
  const JobRecord& entry = jobs.job(kEntrySlot);
  int slot = ++jobs.count;
  startTypedJob(state, slot);
  JobRecord& job = jobs.job(slot);
  job.description = entry.description;
  job.functionSlot = entry.functionSlot;
  keepJobBeingTyped(state, slot);
}

Next fullTableReturn(const OrvState& state) {
  return state.screen == ScreenState::Menu ? Next::SavedOrderFromTop : Next::RedrawSameRows;
}

Next addJob(OrvState& state) {
  bool fromMenu = state.screen == ScreenState::Menu;
  // Over the list the refusal would land on row 25 or over job rows: it gets
  // a clear screen of its own.
  if (!fromMenu && tableIsFull(state.jobs)) state.console.clearScreen();
  if (jobEntry(state, 0) == EntryOutcome::TableFull) return fullTableReturn(state);
  return fromMenu ? Next::ClearAndMenu : Next::ReorderFromTop;
}

}  // namespace orvante
