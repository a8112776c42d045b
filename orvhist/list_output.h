// The chosen output of a listing: the screen list in pages of 19 rows with
// its page table, the printer in pages of 56 item lines, or the list file;
// and the end-of-list prompt every output ends at.
#pragma once

#include <string>
#include <string_view>

#include "orvhist/viewer_state.h"
#include "shared/store/history_file.h"

namespace orvante::viewer {

inline constexpr const char* kMorePrompt =
    "more...    S=Stop    E=Edit    X=eXit     other keys=next page";
inline constexpr const char* kEndOfListPrompt =
    "End of List:  E=Edit above   L=List again   X=eXit   other keys=current jobs";
inline constexpr int kPrinterPageItems = 56;
inline constexpr int kFileProgressStep = 20;

// A list line as the printer and the file get it: "- ", the date, " - ", the
// description, "- ", the function, "  -" (79 characters).
std::string listLine(const HistoryRecord& record);

// Prints a record's text as it stands: the characters that act when printed
// (the bell, the line end, the two cursor moves) show their glyphs instead,
// so a damaged record cannot push the rest of the list off its rows.
void printRecordText(Console& console, std::string_view text);

// Runs the listing to the chosen output: EndOfListPrompt when it is
// to be shown, SearchScreen (S at the more prompt) or LeaveForShell (X).
Next runListing(ViewerState& state);

// A line ended on row 25 leaves the cursor there, as that row never
// scrolls: the screen moves up so the line shows on row 23 and the cursor
// stands on row 24, from where the lines that follow scroll as usual.
// Nothing happens above row 25.
void leaveBottomRow(Console& console);

// The end-of-list prompt at the cursor.
Next endOfListPrompt(ViewerState& state);

}  // namespace orvante::viewer
