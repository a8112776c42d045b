// A key as the programs see it: one character, or character 0 followed by a
// PC scan code for the cursor, editing and function keys.
#pragma once

#include <cstdint>

namespace orvante {

// Character codes with a meaning of their own.
inline constexpr std::uint8_t kBell = 7;
inline constexpr std::uint8_t kBackspace = 8;
inline constexpr std::uint8_t kTab = 9;
inline constexpr std::uint8_t kLineFeed = 10;
inline constexpr std::uint8_t kFormFeed = 12;
inline constexpr std::uint8_t kEnter = 13;
inline constexpr std::uint8_t kDoubleWidth = 14;
inline constexpr std::uint8_t kEscape = 27;
inline constexpr std::uint8_t kCursorRight = 28;
inline constexpr std::uint8_t kCursorLeft = 29;

// Scan codes that follow character 0.
inline constexpr std::uint8_t kScanShiftTab = 15;
inline constexpr std::uint8_t kScanF1 = 59;
inline constexpr std::uint8_t kScanF10 = 68;
inline constexpr std::uint8_t kScanHome = 71;
inline constexpr std::uint8_t kScanUp = 72;
inline constexpr std::uint8_t kScanPgUp = 73;
inline constexpr std::uint8_t kScanLeft = 75;
inline constexpr std::uint8_t kScanRight = 77;
inline constexpr std::uint8_t kScanEnd = 79;
inline constexpr std::uint8_t kScanDown = 80;
inline constexpr std::uint8_t kScanPgDn = 81;
inline constexpr std::uint8_t kScanIns = 82;
inline constexpr std::uint8_t kScanDel = 83;
inline constexpr std::uint8_t kScanCtrlLeft = 115;
inline constexpr std::uint8_t kScanCtrlRight = 116;
// Alt held with a key (the terminal sends Escape and the key at once): a
// letter or digit as the PC's Alt scan codes (Alt-Q 16 ... Alt-M 50, Alt-1
// 120 ... Alt-0 129, Alt-minus 130, Alt-equals 131), any other key as
// kScanAltOther. The terminal console drops them before any screen.
inline constexpr std::uint8_t kScanAltQ = 16;
inline constexpr std::uint8_t kScanAltP = 25;
inline constexpr std::uint8_t kScanAltA = 30;
inline constexpr std::uint8_t kScanAltL = 38;
inline constexpr std::uint8_t kScanAltZ = 44;
inline constexpr std::uint8_t kScanAltM = 50;
inline constexpr std::uint8_t kScanAlt1 = 120;
inline constexpr std::uint8_t kScanAltEquals = 131;
inline constexpr std::uint8_t kScanAltOther = 255;

// A character typed that code page 437 lacks (such as the euro sign or
// Japanese): nothing of the suite can hold it. The console answers it with
// the bell and hands it to no screen.
inline constexpr std::uint8_t kScanUnencodable = 254;

struct Key {
  std::uint8_t ch = 0;    // the character; 0 for an extended key
  std::uint8_t scan = 0;  // the scan code of an extended key, else 0

  static constexpr Key character(std::uint8_t c) { return Key{c, 0}; }
  static constexpr Key extended(std::uint8_t s) { return Key{0, s}; }

  constexpr bool isExtended() const { return ch == 0; }
  constexpr bool isExtended(std::uint8_t s) const { return ch == 0 && scan == s; }
  constexpr bool is(std::uint8_t c) const { return ch == c && c != 0; }
  constexpr bool isAltChord() const {
    return ch == 0 &&
           ((scan >= kScanAltQ && scan <= kScanAltP) || (scan >= kScanAltA && scan <= kScanAltL) ||
            (scan >= kScanAltZ && scan <= kScanAltM) ||
            (scan >= kScanAlt1 && scan <= kScanAltEquals) || scan == kScanAltOther);
  }
  // Upper-case form of a letter key; other keys unchanged.
  constexpr std::uint8_t upper() const { return (ch >= 'a' && ch <= 'z') ? ch - 32 : ch; }

  friend constexpr bool operator==(Key, Key) = default;
};

}  // namespace orvante
