/*
 * Lists the history records that pass the filter on the screen, on the printer or into a file. All
 * three outputs draw their records from a ListingRun, which walks the reading order and asks the
 * filter about each record; they differ in headers, paging and prompts. The screen listing also
 * notes in state.page the record numbers of the rows shown, which the entry editor works on, while
 * the other two leave it empty. The prompt at the end of a list prints where the cursor stands, so
 * whatever runs before it decides its place.
 */
#include "orvhist/list_output.h"

#include <string>
#include <system_error>

#include "orvhist/entry_editor.h"
#include "orvhist/record_filter.h"
#include "orvhist/search_screen.h"
#include "shared/console/ending_message.h"
#include "shared/console/glyph_text.h"
#include "shared/text/cp437.h"

namespace orvante::viewer {
namespace {

constexpr int kRuleWidth = 79;
constexpr const char* kHistoryListTitle = "ORVANTE completed jobs";
constexpr int kFirstListRow = 5;
constexpr int kPromptRow = 25;
constexpr int kMorePromptColumn = 2;
constexpr int kEndPromptColumn = 3;
constexpr int kPromptColor = 2;
constexpr int kPromptWidth = 78;
constexpr int kGroupNameColumn = 69;
constexpr int kRightBorderColumn = 79;
constexpr int kTitleColumn = 26;
constexpr int kMessageIndent = 5;

std::string dashes() {
  return std::string(kRuleWidth, '-');
}

// The option's group line of the printer and file headers (not for Both).
bool hasGroupLine(ListOption option) {
  return option != ListOption::Both;
}
std::string groupLine(ListOption option) {
  return std::string(25, ' ') + groupNameOf(option) + " Functions";
}

// Both title lines are as wide as the rule: 12 + 56 + 1 + 9 + 1 = 79 characters here. Their dashes
// stand in columns 1, 12, 69 and 79, so a changed width here shifts them against the lines of
// listLine.
const std::string kColumnTitles =
    "-   Date   -" + std::string(56, ' ') + "-" + std::string(9, ' ') + "-";
const std::string kColumnNames =
    "- Completed-   Description" + std::string(42, ' ') + "- Function-";

// The filter run over the reading order: the record numbers to list, one by
// one, until the order is exhausted or the filter stops.
class ListingRun {
 public:
  explicit ListingRun(ViewerState& state) : state_(state), order_(RecordOrder::of(state)) {
    next_ = order_.first;
  }

  // The next record to list, 0 at the end.
  int nextListed(HistoryRecord& record) {
    // Stop is remembered: later calls return 0 without reading. The record argument is overwritten
    // by skipped records too, so it counts only when the result is not 0, a number no job has.
    while (!stopped_ && !order_.empty() && order_.contains(next_)) {
      int n = next_;
      // Stepped before the filter is asked, so a skipped record is passed over and the next call
      // begins after the one returned.
      next_ += order_.step;
      record = state_.history->record(n);
      switch (filterRecord(state_, record)) {
        case FilterAnswer::List:
          return n;
        case FilterAnswer::Skip:
          break;
        case FilterAnswer::Stop:
          stopped_ = true;
          break;
      }
    }
    return 0;
  }
  // Whether record n is the last number of the reading order.
  bool isLastOfOrder(int n) const { return n == order_.last; }

 private:
  ViewerState& state_;
  RecordOrder order_;
  int next_ = 0;
  bool stopped_ = false;
};

// ---- Screen ----

std::string screenTopLine() {
  return glyph(201) + repeated(10, 205) + glyph(209) + repeated(56, 205) + glyph(209) +
         repeated(9, 205) + glyph(187);
}
std::string screenBottomLine() {
  return glyph(200) + repeated(10, 205) + glyph(207) + repeated(56, 205) + glyph(207) +
         repeated(9, 205) + glyph(188);
}

// Fills rows 1 to 4; the line end after the last rule leaves the cursor on row 5, kFirstListRow,
// where the first record goes.
void drawScreenHeader(ViewerState& state) {
  Console& console = state.console;
  console.moveCursor(1, 1, false);
  console.clearScreen();
  console.print(screenTopLine());
  console.moveCursor(2, 1);
  console.print(glyph(186) + "   Date   " + glyph(179));
  console.moveCursor(2, kTitleColumn);
  console.print("ORVANTE HISTORY LIST");
  console.moveCursor(2, kGroupNameColumn);
  console.print(glyph(179) + " " + groupNameOf(state.option));
  console.moveCursor(2, kRightBorderColumn);
  console.print(glyph(186));
  console.moveCursor(3, 1);
  console.print(glyph(186) + " Completed" + glyph(179) + " Job Description");
  console.moveCursor(3, kGroupNameColumn);
  console.print(glyph(179) + " Function" + glyph(186));
  console.moveCursor(4, 1);
  console.printLine(glyph(199) + repeated(10, 196) + glyph(197) + repeated(56, 196) + glyph(197) +
                    repeated(9, 196) + glyph(182));
}

void printScreenRow(Console& console, const HistoryRecord& record) {
  console.print(glyph(186) + " ");
  printRecordText(console, record.date);
  console.print(" " + glyph(179) + " ");
  printRecordText(console, record.description);
  console.print(glyph(179) + " ");
  printRecordText(console, record.function);
  console.printLine("  " + glyph(186));
}

// Every cell below the bottom line gets a space; the attributes stay.
void blankBelow(Console& console, int bottomRow) {
  for (int row = bottomRow + 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      console.setCellCharacter(row, column, ' ');
    }
  }
}

void placeAtPromptRow(Console& console, int column) {
  console.moveCursor(kPromptRow, column, false);
  console.setColor(kPromptColor);
}

enum class MoreAnswer { NextPage, Stop, Exit };

MoreAnswer morePrompt(ViewerState& state) {
  Console& console = state.console;
  for (;;) {
    placeAtPromptRow(console, kMorePromptColumn);
    console.print(kMorePrompt);
    Key key = console.readKey();
    switch (key.upper()) {
      case 'S':
        return MoreAnswer::Stop;
      case 'X':
        return MoreAnswer::Exit;
      case 'E':
        runEntryEditor(state);
        continue;
      default:
        // Any other key turns the page. The old rows stay on the screen and are printed over from
        // kFirstListRow on, so only the prompt is wiped here.
        placeAtPromptRow(console, kMorePromptColumn);
        console.printSpaces(kPromptWidth);
        console.setColor(7);
        console.moveCursor(kFirstListRow, 1);
        return MoreAnswer::NextPage;
    }
  }
}

Next listToScreen(ViewerState& state) {
  Console& console = state.console;
  drawScreenHeader(state);
  state.page = PageTable{};
  ListingRun run(state);
  HistoryRecord record;
  while (int n = run.nextListed(record)) {
    printScreenRow(console, record);
    state.page.add(n);
    // A full page asks before going on, except after the last number of the reading order, where
    // the end prompt follows instead. When the records left are all filtered out, the question
    // still comes, and the page after it has no rows.
    if (state.page.count < kPageRows || run.isLastOfOrder(n)) continue;
    console.print(screenBottomLine());
    switch (morePrompt(state)) {
      case MoreAnswer::Stop:
        return Next::SearchScreen;
      case MoreAnswer::Exit:
        return Next::LeaveForShell;
      case MoreAnswer::NextPage:
        // The table must hold only the rows of the page on the screen, or the editor would work on
        // records no longer shown.
        state.page = PageTable{};
        break;
    }
  }
  int bottomRow = kFirstListRow + state.page.count;
  console.moveCursor(bottomRow, 1);
  console.print(screenBottomLine());
  // The last page can be shorter than the one it was printed over: with 3 rows the bottom line
  // stands on row 8, and what is left from row 9 down is blanked.
  blankBelow(console, bottomRow);
  placeAtPromptRow(console, kEndPromptColumn);
  return Next::EndOfListPrompt;
}

// ---- Printer ----

void printPageHeader(ViewerState& state, int pageNumber) {
  Console& console = state.console;
  console.printerLine("\r" + std::string(22, ' ') + "**ORVANTE HISTORY FILE**");
  console.printerLine(std::string(22, ' ') + console.systemDate() + std::string(12, ' ') + "Page " +
                      numberText(pageNumber) + "\r");
  if (hasGroupLine(state.option)) console.printerLine(groupLine(state.option));
  console.printerLine(dashes());
  console.printerLine(kColumnTitles);
  console.printerLine(kColumnNames);
  console.printerLine(dashes());
}

void closePrinterPage(Console& console) {
  console.printerText(dashes() + glyph(kFormFeed));
}

// Sends the printout on its way; a failure is told on the screen.
void finishPrintout(Console& console) {
  std::string failure = console.printerFinish(kHistoryListTitle);
  if (failure.empty()) return;
  console.beep();
  printWrapped(console, failure);
}

Next listToPrinter(ViewerState& state) {
  Console& console = state.console;
  // A printout puts no list rows on the screen, so the table is emptied and E at the end prompt
  // only beeps.
  state.page = PageTable{};
  leaveBottomRow(console);
  console.printLine("Sending data to printer...");
  int pageNumber = 1;
  int count = 0;
  printPageHeader(state, pageNumber);
  ListingRun run(state);
  HistoryRecord record;
  while (run.nextListed(record)) {
    console.printerLine(listLine(record));
    if (++count < kPrinterPageItems) continue;
    closePrinterPage(console);
    console.print("Page");
    console.printNumber(pageNumber);
    console.print(" complete. Go on? ");
    std::uint8_t key = console.waitKey();
    if (key >= ' ') console.print(std::string(1, static_cast<char>(key)));
    console.endLine();
    ++pageNumber;
    count = 0;
    // Only Y goes on. The page was closed above, so stopping just has to send off what has been
    // printed.
    if (key != 'y' && key != 'Y') {
      finishPrintout(console);
      placeAtPromptRow(console, kEndPromptColumn);
      return Next::EndOfListPrompt;
    }
    printPageHeader(state, pageNumber);
  }
  closePrinterPage(console);
  finishPrintout(console);
  return Next::EndOfListPrompt;
}

// ---- File ----

void writeFileHeader(ViewerState& state, ListFile& file) {
  file.writeLine(" ");
  file.writeLine(std::string(13, ' ') + "**ORVANTE HISTORY FILE**" + std::string(5, ' ') +
                 state.console.systemDate());
  file.writeLine(" ");
  if (hasGroupLine(state.option)) file.writeLine(groupLine(state.option));
  file.writeLine(dashes());
  file.writeLine(kColumnTitles);
  file.writeLine(kColumnNames);
  file.writeLine(dashes());
}

void showCount(Console& console, const char* before, int count, const char* after) {
  console.printSpaces(kMessageIndent);
  console.print(before);
  console.printNumber(count);
  console.printLine(after);
}

Next writeListFile(ViewerState& state, ListFile& file) {
  Console& console = state.console;
  writeFileHeader(state, file);
  int count = 0;
  ListingRun run(state);
  HistoryRecord record;
  while (run.nextListed(record)) {
    file.writeLine(listLine(record));
    if (++count % kFileProgressStep == 0) showCount(console, "", count, "items sent...");
  }
  file.writeText(dashes() + glyph(kFormFeed));
  // A failure to write the rest, flush or close throws here, so the total below is shown only for
  // a finished file.
  file.finish();
  showCount(console, "Total of", count, "items sent to file.");
  return Next::EndOfListPrompt;
}

Next listToFile(ViewerState& state) {
  Console& console = state.console;
  state.page = PageTable{};
  leaveBottomRow(console);
  console.printSpaces(kMessageIndent);
  console.printLine("Sending data to disk file named: " + state.listFileName);
  // The caller must have opened the file: an empty listFile may not be read here. Moved into a
  // local, the file goes away when this function ends, also after a failure, and state keeps no
  // used-up file for the next listing.
  ListFile file = std::move(*state.listFile);
  state.listFile.reset();
  try {
    return writeListFile(state, file);
  } catch (const SaveError& error) {
    console.beep();
    printWrapped(console, "The list could not be written: " + std::string(error.what()) + ".");
    return Next::EndOfListPrompt;
  }
}

}  // namespace

// Prints stored text one byte to a column, whatever it holds. The four codes tested would act on
// the console instead of showing, so a space is printed in their place to advance the cursor, and
// the code is then put into that cell directly. The position is taken before the space moves it.
void printRecordText(Console& console, std::string_view text) {
  for (char c : text) {
    auto code = static_cast<std::uint8_t>(c);
    bool acts = code == kBell || code == kEnter || code == kCursorRight || code == kCursorLeft;
    if (!acts) {
      console.print(std::string_view(&c, 1));
      continue;
    }
    int row = console.cursorRow();
    int column = console.cursorColumn();
    console.print(" ");
    console.setCellCharacter(row, column, code);
  }
}

// Scrolls the whole screen up by one, bottom row included, so that the lines that follow do not
// run on from the text there. With the cursor on another row nothing happens.
void leaveBottomRow(Console& console) {
  if (console.cursorRow() != kScreenRows) return;
  console.scrollWindow(ScrollDirection::Up, 1, console.currentAttribute(), 1, 1, kScreenRows,
                       kScreenColumns);
  console.moveCursor(kLastScrollingRow, 1);
  console.endLine();
}

// Printer and file share this line. An 8-character date puts the second dash in column 2 + 8 + 2 =
// 12, under the one in kColumnTitles.
std::string listLine(const HistoryRecord& record) {
  return "- " + record.date + " - " + record.description + "- " + record.function + "  -";
}

Next runListing(ViewerState& state) {
  switch (state.output) {
    case ListOutput::Printer:
      return listToPrinter(state);
    case ListOutput::File:
      return listToFile(state);
    case ListOutput::Screen:
      break;
  }
  return listToScreen(state);
}

Next endOfListPrompt(ViewerState& state) {
  Console& console = state.console;
  console.print(kEndOfListPrompt);
  console.showCursor(true);
  for (;;) {
    Key key = console.readKey();
    switch (key.upper()) {
      case 'L':
        return Next::SearchScreen;
      case 'X':
        return Next::LeaveForShell;
      case 'E':
        if (state.page.count == 0) {
          console.beep();  // no list rows on the screen to edit
          continue;
        }
        runEntryEditor(state);
        placeAtPromptRow(console, kEndPromptColumn);
        // Asks for this prompt once more instead of looping, because the loop only reads the next
        // key and would not print the prompt again at the place just set.
        return Next::EndOfListPrompt;
      default:
        return Next::LeaveForOrv;
    }
  }
}

}  // namespace orvante::viewer
