#include "shared/console/key_decoder.h"

#include <array>
#include <optional>

#include "shared/text/cp437.h"

namespace orvante {
namespace {

constexpr std::uint8_t kDelete = 127;
constexpr std::uint8_t kFirstParameterByte = 0x20;  // intermediates 0x20-0x2F, parameters 0x30-0x3F
constexpr std::uint8_t kFirstFinalByte = 0x40;
constexpr std::uint8_t kLastFinalByte = 0x7E;
constexpr int kModifierControl = 4;  // in (modifier parameter - 1)

// The numbered keys of "ESC [ n ~" (and rxvt's "ESC [ n ^", "ESC [ n $").
struct NumberedKey {
  int number;
  std::uint8_t scan;
};
constexpr std::array<NumberedKey, 18> kNumberedKeys = {{
    {1, kScanHome},
    {2, kScanIns},
    {3, kScanDel},
    {4, kScanEnd},
    {5, kScanPgUp},
    {6, kScanPgDn},
    {7, kScanHome},
    {8, kScanEnd},
    {11, kScanF1},
    {12, kScanF1 + 1},
    {13, kScanF1 + 2},
    {14, kScanF1 + 3},
    {15, kScanF1 + 4},
    {17, kScanF1 + 5},
    {18, kScanF1 + 6},
    {19, kScanF1 + 7},
    {20, kScanF1 + 8},
    {21, kScanF1 + 9},
}};

// Keys named by the final letter of "ESC [ ... x" and "ESC O ... x".
struct LetterKey {
  char letter;
  std::uint8_t scan;
};
constexpr std::array<LetterKey, 10> kLetterKeys = {{
    {'A', kScanUp},
    {'B', kScanDown},
    {'C', kScanRight},
    {'D', kScanLeft},
    {'H', kScanHome},
    {'F', kScanEnd},
    {'P', kScanF1},
    {'Q', kScanF1 + 1},
    {'R', kScanF1 + 2},
    {'S', kScanF1 + 3},
}};

// The PC's Alt scan codes: the keyboard's rows of letters, then the digits.
struct AltRow {
  const char* keys;
  std::uint8_t firstScan;
};
constexpr std::array<AltRow, 4> kAltRows = {{
    {"QWERTYUIOP", kScanAltQ},
    {"ASDFGHJKL", kScanAltA},
    {"ZXCVBNM", kScanAltZ},
    {"1234567890-=", kScanAlt1},
}};

std::uint8_t altScan(std::uint8_t byte) {
  std::uint8_t key = (byte >= 'a' && byte <= 'z') ? byte - ('a' - 'A') : byte;
  for (const AltRow& row : kAltRows) {
    for (int i = 0; row.keys[i] != '\0'; ++i) {
      if (row.keys[i] == key) return static_cast<std::uint8_t>(row.firstScan + i);
    }
  }
  return kScanAltOther;
}

std::optional<std::uint8_t> letterScan(std::uint8_t letter) {
  for (const LetterKey& k : kLetterKeys) {
    if (k.letter == letter) return k.scan;
  }
  return std::nullopt;
}

std::optional<std::uint8_t> numberedScan(int number) {
  for (const NumberedKey& k : kNumberedKeys) {
    if (k.number == number) return k.scan;
  }
  return std::nullopt;
}

// Control-Left and Control-Right have scan codes of their own; other
// modified keys arrive as the plain key.
std::uint8_t withControl(std::uint8_t scan, bool control) {
  if (!control) return scan;
  if (scan == kScanLeft) return kScanCtrlLeft;
  if (scan == kScanRight) return kScanCtrlRight;
  return scan;
}

// The numbers of a parameter text "n;m;..." (missing ones 0); at most two.
struct Parameters {
  int first = 0;
  int second = 0;
  bool valid = true;
};

constexpr int kLargestParameter = 9999;

Parameters parseParameters(const std::string& text) {
  Parameters p;
  int index = 0;
  int value = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      // A number past the largest stops growing: a run of digits cannot
      // overflow it.
      if (value <= kLargestParameter) value = value * 10 + (c - '0');
      if (value > kLargestParameter) p.valid = false;
    } else if (c == ';') {
      (index == 0 ? p.first : p.second) = value;
      value = 0;
      if (++index > 1) p.valid = false;
    } else {
      p.valid = false;  // private markers and intermediates: not a key we know
    }
  }
  if (index <= 1) (index == 0 ? p.first : p.second) = value;
  return p;
}

bool controlModifier(int modifierParameter) {
  return modifierParameter > 1 && ((modifierParameter - 1) & kModifierControl) != 0;
}

}  // namespace

Key KeyDecoder::takeKey() {
  Key key = keys_.front();
  keys_.pop_front();
  return key;
}

void KeyDecoder::reset() {
  state_ = State::Ground;
  parameters_.clear();
  overlong_ = false;
}

void KeyDecoder::feed(std::uint8_t byte) {
  switch (state_) {
    case State::Ground:
      ground(byte);
      break;
    case State::Escape:
      escape(byte);
      break;
    case State::Csi:
      csi(byte);
      break;
    case State::Ss3:
      ss3(byte);
      break;
    case State::LinuxFunction:
      linuxFunction(byte);
      break;
    case State::Utf8:
      utf8(byte);
      break;
  }
}

void KeyDecoder::escapeTimeout() {
  if (state_ == State::Escape) emit(Key::character(kEscape));
  reset();
}

void KeyDecoder::ground(std::uint8_t byte) {
  bool afterCarriageReturn = lastWasCarriageReturn_;
  lastWasCarriageReturn_ = byte == kEnter;
  if (byte == kEscape) {
    state_ = State::Escape;
  } else if (byte == kEnter) {
    emit(Key::character(kEnter));
  } else if (byte == kLineFeed) {
    if (!afterCarriageReturn) emit(Key::character(kEnter));  // CR LF is one Enter
  } else if (byte == kDelete || byte == kBackspace) {
    emit(Key::character(kBackspace));
  } else if (byte == 0) {
    // Control-Space: no PC key of its own.
  } else if (byte < 0x80) {
    emit(Key::character(byte));
  } else if (encoding_ == KeyboardEncoding::Latin1) {
    character(byte);
  } else {
    startUtf8(byte);
  }
}

void KeyDecoder::escape(std::uint8_t byte) {
  if (byte == '[') {
    state_ = State::Csi;
  } else if (byte == 'O') {
    state_ = State::Ss3;
  } else if (byte == kEscape) {
    emit(Key::character(kEscape));  // the first was a lone Escape
  } else {
    // Escape and a key together, with no pause: Alt held with the key. It is
    // one key of its own, never an Escape and then the key.
    reset();
    emit(Key::extended(altScan(byte)));
  }
}

void KeyDecoder::csi(std::uint8_t byte) {
  if (byte == kEscape) {  // the sequence was cut off: start again
    reset();
    state_ = State::Escape;
  } else if (byte == '[' && parameters_.empty()) {
    state_ = State::LinuxFunction;
  } else if (byte == '$' && !parameters_.empty()) {
    finishCsi(byte);  // rxvt: shifted editing keys
  } else if (byte >= kFirstParameterByte && byte < kFirstFinalByte) {
    if (parameters_.size() < kMaxParameterBytes) {
      parameters_ += static_cast<char>(byte);
    } else {
      overlong_ = true;
    }
  } else if (byte >= kFirstFinalByte && byte <= kLastFinalByte) {
    finishCsi(byte);
  } else {
    reset();  // a control byte inside a sequence: drop it all
  }
}

void KeyDecoder::finishCsi(std::uint8_t finalByte) {
  Parameters p = parseParameters(parameters_);
  bool known = p.valid && !overlong_;
  reset();
  if (!known) return;
  if (finalByte == '~' || finalByte == '^' || finalByte == '$' || finalByte == '@') {
    if (auto scan = numberedScan(p.first)) emit(Key::extended(*scan));
  } else if (finalByte == 'Z') {
    emit(Key::extended(kScanShiftTab));
  } else if (finalByte >= 'a' && finalByte <= 'd') {
    // rxvt: shifted arrows, shown as the plain arrows.
    emit(Key::extended(*letterScan(finalByte - 'a' + 'A')));
  } else if (auto scan = letterScan(finalByte)) {
    emit(Key::extended(withControl(*scan, controlModifier(p.second))));
  }
}

void KeyDecoder::ss3(std::uint8_t byte) {
  if (byte == kEscape) {
    reset();
    state_ = State::Escape;
    return;
  }
  if ((byte >= '0' && byte <= '9') || byte == ';') {  // modifiers, as some terminals send them
    if (parameters_.size() < kMaxParameterBytes) parameters_ += static_cast<char>(byte);
    return;
  }
  Parameters p = parseParameters(parameters_);
  // "ESC O 5 C": the modifier is the only number.
  bool control = controlModifier(p.second != 0 ? p.second : p.first);
  reset();
  if (byte == 'M') {
    emit(Key::character(kEnter));  // keypad Enter
  } else if (byte >= 'p' && byte <= 'y') {
    emit(Key::character(static_cast<std::uint8_t>('0' + (byte - 'p'))));  // keypad digits
  } else if (byte == 'c' || byte == 'd') {
    emit(Key::extended(byte == 'c' ? kScanCtrlRight : kScanCtrlLeft));  // rxvt
  } else if (byte == 'a' || byte == 'b') {
    emit(Key::extended(byte == 'a' ? kScanUp : kScanDown));
  } else if (auto scan = letterScan(byte)) {
    emit(Key::extended(withControl(*scan, control)));
  } else if (byte >= 'j' && byte <= 'o') {
    static constexpr char kKeypadSigns[] = "*+,-./";  // j k l m n o
    emit(Key::character(static_cast<std::uint8_t>(kKeypadSigns[byte - 'j'])));
  }
}

void KeyDecoder::linuxFunction(std::uint8_t byte) {
  reset();
  if (byte >= 'A' && byte <= 'E') emit(Key::extended(kScanF1 + (byte - 'A')));
}

void KeyDecoder::startUtf8(std::uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) {
    codePoint_ = lead & 0x1F;
    continuationBytes_ = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    codePoint_ = lead & 0x0F;
    continuationBytes_ = 2;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    codePoint_ = lead & 0x07;
    continuationBytes_ = 3;
  } else {
    return;  // not a lead byte: ignored
  }
  state_ = State::Utf8;
}

void KeyDecoder::utf8(std::uint8_t byte) {
  if ((byte & 0xC0) != 0x80) {  // broken sequence: drop it, take the byte afresh
    reset();
    ground(byte);
    return;
  }
  codePoint_ = (codePoint_ << 6) | (byte & 0x3F);
  if (--continuationBytes_ == 0) {
    reset();
    character(codePoint_);
  }
}

void KeyDecoder::character(char32_t codePoint) {
  if (auto c = unicodeToCp437(codePoint)) {
    emit(Key::character(*c));
  } else {
    emit(Key::extended(kScanUnencodable));
  }
}

}  // namespace orvante
