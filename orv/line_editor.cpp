// The description editor: a 55-character field on one row, columns 2 to 56,
// edited in overwrite mode or, after Ins, in insert mode. It ends only with
// Enter and always returns exactly 55 characters.
#include "orv/line_editor.h"

#include "shared/store/current_jobs.h"

namespace orvante {
namespace {

constexpr int kFieldLength = kDescriptionLength;
constexpr std::uint8_t kDownArrow = 25;
constexpr const char* kMaxMarker = "Max.";
constexpr int kDuePosition = 47;  // "Due " fills positions 47..50
constexpr const char* kDueNote = "Due ";
constexpr int kAfterDueNote = 51;
constexpr std::uint8_t kFirstPrintable = 32;
constexpr std::uint8_t kLastInsertable = 122;  // "z"; "{" and above leave insert mode

int columnOf(int position) {
  return position + 1;
}

enum class Mode { Overwrite, Insert };

class LineEditor {
 public:
  LineEditor(Console& console, int row, std::string field, std::string* draft)
      : console_(console), row_(row), field_(fitDescription(field)), draft_(draft) {}

  std::string run() {
    showMaxMarker();
    placeCursor();
    console_.showCursor(true);
    for (;;) {
      if (draft_ != nullptr) *draft_ = field_;
      Key key = console_.readKey();
      if (mode_ == Mode::Insert) {
        if (key.isExtended(kScanIns)) {
          leaveInsertMode();
          continue;
        }
        if (isInsertable(key)) {
          insertCharacter(key.ch);
          continue;
        }
        leaveInsertMode();
      }
      if (key.is(kEnter)) break;
      overwriteKey(key);
    }
    console_.showCursor(false);
    return field_;
  }

 private:
  static bool isInsertable(Key key) {
    return key.ch >= kFirstPrintable && key.ch <= kLastInsertable;
  }

  void showMaxMarker() {
    console_.moveCursor(row_ - 1, columnOf(kFieldLength));
    console_.print(std::string(1, static_cast<char>(kDownArrow)) + kMaxMarker);
  }

  void placeCursor() { console_.moveCursor(row_, columnOf(position_)); }

  char& at(int position) { return field_[static_cast<std::size_t>(position - 1)]; }

  // Writes the field from position to its end; the cursor goes back to the
  // current position.
  void redrawFrom(int position) {
    console_.moveCursor(row_, columnOf(position));
    console_.print(std::string_view(field_).substr(static_cast<std::size_t>(position - 1)));
    placeCursor();
  }

  void overwriteKey(Key key) {
    if (key.isExtended()) {
      extendedKey(key.scan);
    } else if (key.is(kBackspace)) {
      backspace();
    } else if (key.is(kTab)) {
      dueNote();
    } else if (key.ch >= kFirstPrintable) {
      typeOver(key.ch);
    }
    // Other control characters, Escape among them, do nothing.
  }

  void extendedKey(std::uint8_t scan) {
    switch (scan) {
      case kScanHome:
        position_ = 1;
        break;
      case kScanLeft:
        if (position_ > 1) --position_;
        break;
      case kScanRight:
        if (position_ < kFieldLength) ++position_;
        break;
      case kScanEnd:
        position_ = endPosition();
        break;
      case kScanIns:
        enterInsertMode();
        return;
      case kScanDel:
        deleteAtCursor();
        return;
      default:
        return;  // Up, Down, paging, function keys ...
    }
    placeCursor();
  }

  // The position after the last non-blank character, within the field.
  int endPosition() const {
    std::size_t last = field_.find_last_not_of(' ');
    if (last == std::string::npos) return 1;
    return std::min(static_cast<int>(last) + 2, kFieldLength);
  }

  void backspace() {
    if (position_ == 1) return;
    --position_;
    at(position_) = ' ';
    placeCursor();
    console_.print(" ");
    placeCursor();
  }

  void dueNote() {
    field_.replace(kDuePosition - 1, 4, kDueNote);
    console_.moveCursor(row_, columnOf(kDuePosition));
    console_.print(kDueNote);
    position_ = kAfterDueNote;
    placeCursor();
  }

  void typeOver(std::uint8_t c) {
    at(position_) = static_cast<char>(c);
    console_.print(std::string(1, static_cast<char>(c)));
    if (position_ < kFieldLength) ++position_;
    placeCursor();
  }

  void deleteAtCursor() {
    field_.erase(static_cast<std::size_t>(position_ - 1), 1);
    field_.push_back(' ');
    redrawFrom(position_);
  }

  void enterInsertMode() {
    mode_ = Mode::Insert;
    left_ = field_.substr(0, static_cast<std::size_t>(position_ - 1));
    right_ = field_.substr(static_cast<std::size_t>(position_ - 1));
    console_.setCursorShape(kHalfBlockStart, kHalfBlockEnd);
  }

  void leaveInsertMode() {
    mode_ = Mode::Overwrite;
    console_.setCursorShape(kUnderlineStart, kUnderlineEnd);
  }

  // The character goes in at the cursor; the rest of the line moves right
  // and the character at position 55 is lost.
  void insertCharacter(std::uint8_t c) {
    left_.push_back(static_cast<char>(c));
    right_.pop_back();
    field_ = left_ + right_;
    console_.print(std::string(1, static_cast<char>(c)) + right_);
    if (position_ == kFieldLength) {
      leaveInsertMode();
    } else {
      ++position_;
    }
    placeCursor();
  }

  Console& console_;
  int row_;
  std::string field_;
  std::string* draft_ = nullptr;  // the field as typed so far, for the caller
  int position_ = 1;
  Mode mode_ = Mode::Overwrite;
  std::string left_;
  std::string right_;
};

}  // namespace

std::string lineEditor(Console& console, int row, std::string field, std::string* draft) {
  return LineEditor(console, row, std::move(field), draft).run();
}

}  // namespace orvante
