// A value from the user's settings or the environment as a message shows
// it: whatever bytes it holds, the text printed is one line of visible
// characters that cannot steer the terminal, and a huge value takes only a
// few lines of the message.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvante {

// A value of more bytes than this is shown cut: its first kShownValueHead
// bytes, "...", then its last kShownValueTail bytes (the end of a path names
// the file).
inline constexpr std::size_t kShownValueLimit = 200;
inline constexpr std::size_t kShownValueHead = 140;
inline constexpr std::size_t kShownValueTail = 60;
inline constexpr std::string_view kShownValueCut = "...";

// The value with newline, carriage return and tab as \n, \r and \t, every
// other control character (C0, DEL, and C1 encoded in UTF-8) and every byte
// that is no part of valid UTF-8 as \xNN (two lowercase hex digits); all
// else, the other characters of UTF-8 included, as it is. Cut as above when
// it is longer than kShownValueLimit, never inside a character.
std::string shownValue(std::string_view value);

}  // namespace orvante
