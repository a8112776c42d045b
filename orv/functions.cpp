// The functions: listing them, choosing one for a job by its first letter,
// creating one on the spot, and removing one (command 9).
#include "orv/functions.h"

#include "orv/history_access.h"
#include "orv/orv_tables.h"

namespace orvante {
namespace {

constexpr std::uint8_t kFirstPrintable = 32;
constexpr std::uint8_t kQuote = '"';
constexpr int kNameQuestionColumn = 6;
constexpr int kNameInputColumn = 47;
constexpr int kMessageIndent = 15;
constexpr const char* kContinuePrompt = "Hit any key to continue";

std::string keyText(std::uint8_t c) {
  return std::string(1, static_cast<char>(c));
}

bool isYes(std::uint8_t c) {
  return c == 'Y' || c == 'y';
}

// The first of slots 1..16 whose name begins with c, or 0.
int slotWithFirstCharacter(const CurrentJobs& jobs, char c) {
  for (int slot = 1; slot <= kNoFunction; ++slot) {
    if (functionBeginsWith(jobs, slot, c)) return slot;
  }
  return 0;
}

// The function a first-letter key names. A free slot is never chosen, not
// even by a key that the case reduction happens to turn into its "x".
int slotChosenBy(const CurrentJobs& jobs, char c) {
  for (int slot = 1; slot <= kNoFunction; ++slot) {
    if (!jobs.isFunctionFree(slot) && functionBeginsWith(jobs, slot, c)) return slot;
  }
  return 0;
}

bool isLowerLetter(std::uint8_t c) {
  return c >= 'a' && c <= 'z';
}

int firstFreeSlot(const CurrentJobs& jobs) {
  for (int slot = 1; slot <= kStoredFunctions; ++slot) {
    if (jobs.isFunctionFree(slot)) return slot;
  }
  return 0;
}

// Names are compared case-sensitively, as the 6 characters they fill.
int slotNamed(const CurrentJobs& jobs, const std::string& name) {
  std::string wanted = padRight(name, kFunctionNameLength);
  for (int slot = 1; slot <= kStoredFunctions; ++slot) {
    if (padRight(jobs.functionName(slot), kFunctionNameLength) == wanted) return slot;
  }
  return 0;
}

enum class Dialogue { Chosen, BackToChoice };

// " Need new Function? ": creates a function for the job, or goes back to the
// first-letter question.
Dialogue newFunctionDialogue(OrvState& state, JobRecord& job) {
  Console& console = state.console;
  CurrentJobs& jobs = state.jobs;
  console.endLine();
  console.printSpaces(kMessageIndent);
  console.print(" Need new Function? ");
  console.print("Enter Y for YES  ");
  std::uint8_t answer = console.waitKey();
  console.print(keyText(answer));
  console.endLine();
  if (!isYes(answer)) return Dialogue::BackToChoice;
  for (;;) {
    console.moveCursor(console.cursorRow(), kNameQuestionColumn);
    console.print(" New Function name (up to 6 letters)=      ");
    console.moveCursor(console.cursorRow(), kNameInputColumn);
    std::string name = readFunctionName(console);
    if (name.empty()) return Dialogue::BackToChoice;
    console.endLine();
    if (int used = slotWithFirstCharacter(jobs, name[0])) {
      console.beep();
      console.printZone();
      console.print(" Function with same first letter is already");
      console.endLine();
      console.printSpaces(kMessageIndent);
      console.print("used as: " + jobs.functionName(used) + ".  Select another name.");
      console.endLine();
      continue;
    }
    jobs.unsavedChanges = true;
    if (int free = firstFreeSlot(jobs)) {
      jobs.functions[free] = name;
      job.functionSlot = free;
    } else {
      console.beep();
      console.printZone();
      console.print(" NO MORE FUNCTION SLOTS. ");
      job.functionSlot = kNoFunction;
    }
    return Dialogue::Chosen;
  }
}

void chooseByFirstLetter(OrvState& state, JobRecord& job) {
  Console& console = state.console;
  for (;;) {
    console.print(" Enter first letter of desired Function= ");
    Key key = console.readKey();
    if (key.is(kEscape)) {
      console.print(state.jobs.functionName(kNoFunction));
      console.endLine();
      job.functionSlot = kNoFunction;
      return;
    }
    if (key.ch < kFirstPrintable) {
      if (newFunctionDialogue(state, job) == Dialogue::Chosen) return;
      continue;
    }
    if (int slot = slotChosenBy(state.jobs, static_cast<char>(raisedLetter(key.ch)))) {
      console.print(state.jobs.functionName(slot));
      console.endLine();
      job.functionSlot = slot;
      return;
    }
    console.beep();
    console.printZone();
    console.print(" Try again!");
    console.endLine();
  }
}

// Characters a name may not hold: they could not be read back from the
// current-jobs file (a control character would break its lines, a double
// quote would end the quoted name early).
bool isRefusedNameCharacter(std::uint8_t c) {
  return (c < kFirstPrintable && c != kEnter && c != kBackspace) || c == kQuote;
}

}  // namespace

bool functionBeginsWith(const CurrentJobs& jobs, int slot, char c) {
  const std::string& name = jobs.functionName(slot);
  return !name.empty() && name[0] == c;
}

void listFunctions(OrvState& state) {
  Console& console = state.console;
  console.print(" Current Functions are:");
  console.endLine();
  console.setColor(kCyan);
  for (int slot = 1; slot <= kStoredFunctions; ++slot) {
    if (state.jobs.isFunctionFree(slot)) continue;
    console.print(" " + padRight(state.jobs.functionName(slot), kFunctionNameLength) + " ");
  }
  console.setColor(kWhite);
  console.endLine();
}

void chooseFunction(OrvState& state, int slot) {
  listFunctions(state);
  chooseByFirstLetter(state, state.jobs.job(slot));
}

std::string readFunctionName(Console& console) {
  std::string name;
  while (static_cast<int>(name.size()) < kFunctionNameLength) {
    std::uint8_t c = console.waitKey();
    if (c == kBackspace) {
      if (name.empty()) continue;
      name.pop_back();
      console.print(
          std::string{static_cast<char>(kCursorLeft), ' ', static_cast<char>(kCursorLeft)});
      continue;
    }
    if (isRefusedNameCharacter(c)) continue;
    // Only letters are raised: other codes would turn into unrelated
    // characters, "x" among them, which would make a name look like a free slot.
    if (name.empty() && isLowerLetter(c)) c -= kCaseDistance;
    console.print(keyText(c));
    if (c == kEnter) return name;
    name.push_back(static_cast<char>(c));
  }
  return name;
}

Next removeFunction(OrvState& state) {
  Console& console = state.console;
  console.clearScreen();
  state.jobs.unsavedChanges = true;
  openHistoryAhead(state);
  for (;;) {
    listFunctions(state);
    console.print(" Enter Function to be deleted: ");
    std::string name = readFunctionName(console);
    if (int slot = slotNamed(state.jobs, name)) {
      // Removed only once the history viewer is told to look at it again.
      if (markHistoryArchiveStale(state, state.jobs.functionName(slot))) {
        state.jobs.functions[slot] = kEmptyFunctionName;
      } else {
        console.print(kContinuePrompt);
        console.waitKey();
      }
      break;
    }
    console.beep();
    console.print(name + "??  Watch upper/lower case.  Try again? ");
    std::uint8_t answer = console.waitKey();
    console.print(keyText(answer));
    console.endLine();
    if (!isYes(answer)) break;
  }
  return Next::ReorderFromTop;
}

}  // namespace orvante
