/*
 * Lets the user edit the description and function of the history records on the shown page. The
 * run loop moves a cursor over the page until an editing key opens the field under it; editField
 * then works on a copy until a key commits it, and that key goes back to the loop to be carried
 * out as navigation. Each commit rewrites the record in the history at once, so there is no undo,
 * and may add the function name to the archive.
 */
#include "orvhist/entry_editor.h"

#include <algorithm>
#include <string>

#include "orvhist/archived_functions.h"
#include "orvhist/list_output.h"
#include "shared/store/current_jobs.h"

namespace orvante::viewer {
namespace {

// Navigation columns: 1..55 the description, 58..63 the function; the
// cursor stands at screen column c + 13 of screen row r + 4.
constexpr int kLastDescriptionColumn = kDescriptionLength;  // 55
constexpr int kFirstFunctionColumn = 58;
constexpr int kLastFunctionColumn = 63;
constexpr int kFunctionColumnOffset = 57;  // function position p is column p + 57
constexpr int kScreenColumnOffset = 13;
constexpr int kScreenRowOffset = 4;
constexpr int kTabStep = 8;
constexpr int kPageStep = 5;
constexpr int kEditorColor = 6;
constexpr int kEditorLineRow = 25;
constexpr int kEditorLineColumn = 2;
constexpr std::uint8_t kFirstPrintable = 32;
constexpr std::uint8_t kLastInsertable = 122;  // "z"; "{" and above leave insert mode

enum class Field { Description, Function };
enum class Mode { Overwrite, Insert };

class EntryEditor {
 public:
  explicit EntryEditor(ViewerState& state) : state_(state), console_(state.console) {}

  void run() {
    showEditorLine();
    console_.setCursorShape(kUnderlineStart, kUnderlineEnd);
    for (;;) {
      console_.moveCursor(row_ + kScreenRowOffset, column_ + kScreenColumnOffset, true);
      Key key = console_.readKey();
      if (key.is(kEnter)) break;
      if (navigate(key)) continue;
      // Ins and Del are extended keys that start an edit; the other extended keys left over do
      // nothing.
      if (key.isExtended() && !key.isExtended(kScanIns) && !key.isExtended(kScanDel)) continue;
      Key committedBy = editField(key);
      if (committedBy.is(kEnter)) break;
      // The committing key still has to move the cursor from the committed column.
      navigate(committedBy);
    }
    console_.showCursor(false);
  }

 private:
  void showEditorLine() {
    console_.setColor(kEditorColor);
    console_.moveCursor(kEditorLineRow, kEditorLineColumn, false);
    console_.printSpaces(16);
    console_.print(kEditorLine);
    console_.printSpaces(17);
  }

  // ---- Navigation ----

  void settleAfterRightMove() {
    // Columns 56 and 57 belong to no field. Tab from 48 gives 56 and settles on 58; Tab from 60
    // gives 68 and is held at 63.
    if (column_ > kLastDescriptionColumn && column_ < kFirstFunctionColumn) {
      column_ = kFirstFunctionColumn;
    }
    column_ = std::min(column_, kLastFunctionColumn);
  }
  void settleAfterLeftMove() {
    // The mirror case: Left from 58 gives 57 and settles on 55, and Shift-Tab from 3 gives -5 and
    // is held at 1.
    if (column_ > kLastDescriptionColumn && column_ < kFirstFunctionColumn) {
      column_ = kLastDescriptionColumn;
    }
    column_ = std::max(column_, 1);
  }

  // Carries out a navigation key; false for any other key.
  bool navigate(Key key) {
    int count = state_.page.count;
    if (key.is(kTab)) {
      column_ += kTabStep;
      settleAfterRightMove();
      return true;
    }
    if (!key.isExtended()) return false;
    switch (key.scan) {
      case kScanShiftTab:
        column_ -= kTabStep;
        settleAfterLeftMove();
        return true;
      case kScanCtrlLeft:
        column_ = 1;
        return true;
      case kScanCtrlRight:
        column_ = kFirstFunctionColumn;
        return true;
      case kScanHome:
        row_ = 1;
        column_ = 1;
        return true;
      case kScanUp:
        row_ = std::max(1, row_ - 1);
        return true;
      case kScanPgUp:
        row_ = std::max(1, row_ - kPageStep);
        return true;
      case kScanLeft:
        --column_;
        settleAfterLeftMove();
        return true;
      case kScanRight:
        ++column_;
        settleAfterRightMove();
        return true;
      case kScanEnd:
        row_ = count;
        column_ = 1;
        return true;
      case kScanDown:
        row_ = std::min(count, row_ + 1);
        return true;
      case kScanPgDn:
        row_ = std::min(count, row_ + kPageStep);
        return true;
      default:
        return false;
    }
  }

  // ---- Field editing ----

  static bool commitsAndNavigates(Key key) {
    if (!key.isExtended()) return false;
    // Left, Right and Shift-Tab are not among these keys: they move within the field and can
    // commit only by leaving it.
    switch (key.scan) {
      case kScanHome:
      case kScanUp:
      case kScanPgUp:
      case kScanEnd:
      case kScanDown:
      case kScanPgDn:
      case kScanCtrlLeft:
      case kScanCtrlRight:
        return true;
      default:
        return false;
    }
  }

  int length() const {
    return field_ == Field::Description ? kDescriptionLength : kFunctionNameLength;
  }
  int firstScreenColumn() const {
    // Position 1 of the description is screen column 1 + 13 = 14, of the function 58 + 13 = 71.
    return (field_ == Field::Description ? 1 : kFirstFunctionColumn) + kScreenColumnOffset;
  }
  int screenRow() const { return row_ + kScreenRowOffset; }
  void placeAt(int position, bool visible) {
    console_.moveCursor(screenRow(), firstScreenColumn() + position - 1, visible);
  }

  void beginEdit() {
    recordNumber_ = state_.page.records[row_];
    record_ = state_.history->record(recordNumber_);
    field_ = column_ <= kLastDescriptionColumn ? Field::Description : Field::Function;
    // Editing touches only the copy. Its length must stay that of the field, so an edit that adds
    // or removes a character has to make up for it.
    copy_ = field_ == Field::Description ? record_.description : record_.function;
    // Column 60, for example, is function position 60 - 57 = 3.
    position_ = field_ == Field::Description ? column_ : column_ - kFunctionColumnOffset;
    mode_ = Mode::Overwrite;
  }

  // The copy into its field of the record read, written back in place; a
  // function name new to both groups joins the archived functions.
  void commit(int navigationColumn) {
    column_ = navigationColumn;
    (field_ == Field::Description ? record_.description : record_.function) = copy_;
    state_.history->rewrite(recordNumber_, record_, state_.dataPrefix);
    // Runs after an edit of the description as well, so an unchanged function name that neither
    // group holds is added too.
    if (findFunction(state_.groups.current, record_.function) == 0 &&
        findFunction(state_.groups.archived, record_.function) == 0) {
      addArchivedName(state_, record_.function);
    }
  }
  void commitAtPosition() {
    commit(field_ == Field::Description ? position_ : position_ + kFunctionColumnOffset);
  }

  void enterInsertMode() {
    mode_ = Mode::Insert;
    console_.setCursorShape(kHalfBlockStart, kHalfBlockEnd);
  }
  void leaveInsertMode() {
    mode_ = Mode::Overwrite;
    console_.setCursorShape(kUnderlineStart, kUnderlineEnd);
  }

  // A character pushed in at the position: the rest of the field moves right
  // and its last character is lost.
  void insertCharacter(std::uint8_t c) {
    // X put in at position 3 turns ABCDEF into ABXCDEF and, with the last character dropped,
    // ABXCDE; the screen is redrawn from position 3.
    int at = position_;
    copy_.insert(copy_.begin() + (at - 1), static_cast<char>(c));
    copy_.pop_back();
    ++position_;
    placeAt(at, false);
    printRecordText(console_, std::string_view(copy_).substr(static_cast<std::size_t>(at - 1)));
    // Filling the last position ends insert mode; the cursor goes to position 1 in the description
    // but stays on position 6 in the function.
    if (position_ > length()) {
      leaveInsertMode();
      position_ = field_ == Field::Description ? 1 : length();
    }
  }

  void overwriteCharacter(std::uint8_t c) {
    // Prints where the cursor stands, so it must already be at position_; editField sees to that
    // after each key.
    console_.print(std::string(1, static_cast<char>(c)));
    copy_[static_cast<std::size_t>(position_ - 1)] = static_cast<char>(c);
    ++position_;
  }

  // Blanks the character to the left without closing the gap, unlike deleteAtPosition.
  void rubOut() {
    if (position_ == 1) return;
    --position_;
    copy_[static_cast<std::size_t>(position_ - 1)] = ' ';
    placeAt(position_, true);
    console_.print(" ");
  }

  void deleteAtPosition() {
    copy_.erase(static_cast<std::size_t>(position_ - 1), 1);
    copy_ += ' ';
    placeAt(position_, false);
    printRecordText(console_,
                    std::string_view(copy_).substr(static_cast<std::size_t>(position_ - 1)));
  }

  // An editing key in overwrite mode, up to the settling of the position.
  void overwriteKey(Key key) {
    if (!key.isExtended()) {
      if (key.ch >= kFirstPrintable) {
        overwriteCharacter(key.ch);
      } else if (key.ch == kBackspace) {
        rubOut();
      } else if (key.ch == kTab) {
        // May pass the end of the field; editField settles that. In the six-character function a
        // Tab ends on position 6.
        position_ += kTabStep;
      }
      return;
    }
    switch (key.scan) {
      case kScanRight:
        ++position_;
        return;
      case kScanLeft:
        --position_;
        return;
      case kScanShiftTab:
        position_ -= kTabStep;
        return;
      case kScanDel:
        deleteAtPosition();
        return;
      case kScanIns:
        enterInsertMode();
        return;
      default:
        return;
    }
  }

  // Edits the field under the cursor, starting with key, until a commit;
  // returns the key to carry out as a navigation key after it (Enter ends
  // the editor).
  Key editField(Key key) {
    beginEdit();
    for (;; key = console_.readKey()) {
      if (mode_ == Mode::Insert) {
        if (key.isExtended(kScanIns)) {
          leaveInsertMode();
          placeAt(position_, true);
          continue;
        }
        if (key.ch >= kFirstPrintable && key.ch <= kLastInsertable) {
          insertCharacter(key.ch);
          placeAt(position_, true);
          continue;
        }
        // Any other key ends insert mode and is then handled below as an overwrite key, so a
        // commit is never made with the insert cursor still shown.
        leaveInsertMode();
      }
      if (key.is(kEnter) || commitsAndNavigates(key)) {
        commitAtPosition();
        return key;
      }
      overwriteKey(key);
      if (position_ > length()) {
        if (field_ == Field::Description) {
          // Position 56 commits as column 56; the Right returned makes it 57, which settles on 58,
          // the start of the function.
          position_ = length() + 1;
          commitAtPosition();
          return Key::extended(kScanRight);
        }
        position_ = length();
      } else if (position_ < 1) {
        // Moving left out of the function commits with the column at 55, and the same key is then
        // carried out from there.
        if (field_ == Field::Function) {
          commit(kLastDescriptionColumn);
          return key;
        }
        position_ = 1;
      }
      placeAt(position_, true);
    }
  }

  ViewerState& state_;
  Console& console_;
  int row_ = 1;
  int column_ = 1;
  // The field being edited.
  Field field_ = Field::Description;
  int recordNumber_ = 0;
  HistoryRecord record_;
  std::string copy_;
  // Counts from 1; may stand outside 1..length() between a key and its settling in editField.
  int position_ = 1;
  Mode mode_ = Mode::Overwrite;
};

}  // namespace

// The page must hold at least one record: the cursor starts on row 1 and an edit reads that row's
// record number.
void runEntryEditor(ViewerState& state) {
  EntryEditor(state).run();
}

}  // namespace orvante::viewer
