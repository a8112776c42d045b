// The PC's colour numbers by name, as the screens select them with setColor
// (8 to 15 bright, 16 to 31 blinking).
#pragma once

namespace orvante {

inline constexpr int kBlack = 0;
inline constexpr int kBlue = 1;
inline constexpr int kGreen = 2;
inline constexpr int kCyan = 3;
inline constexpr int kRed = 4;
inline constexpr int kBrown = 6;
inline constexpr int kWhite = 7;
inline constexpr int kBrightWhite = 15;
inline constexpr int kBlinkOffset = 16;  // added to a colour to make it blink

}  // namespace orvante
