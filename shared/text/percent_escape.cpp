/*
 * Turns a text of any bytes into printable ASCII without spaces, tabs or line ends, and back. As
 * "%" is itself escaped, each "%" in the result opens an escape, which makes the way back
 * unambiguous.
 */
#include "shared/text/percent_escape.h"

#include <cstdio>

namespace orvante {
namespace {

constexpr char kEscape = '%';
constexpr unsigned char kFirstPlainByte = '!';
constexpr unsigned char kLastPlainByte = '~';
constexpr int kHexBase = 16;
constexpr std::size_t kEscapeLength = 3;  // "%" and two hex digits

bool isPlain(unsigned char c) {
  return c >= kFirstPlainByte && c <= kLastPlainByte && c != kEscape;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string percentEscaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    // Unsigned, since a negative char would print as more than two hex digits.
    auto byte = static_cast<unsigned char>(c);
    if (isPlain(byte)) {
      out += c;
    } else {
      char hex[kEscapeLength + 1];
      std::snprintf(hex, sizeof hex, "%%%02X", byte);
      out += hex;
    }
  }
  return out;
}

std::optional<std::string> percentUnescaped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != kEscape) {
      out += text[i];
      continue;
    }
    // A digit past the end counts as a bad one, so "%4" fails just as "%4G" does.
    int high = i + 1 < text.size() ? hexDigit(text[i + 1]) : -1;
    int low = i + 2 < text.size() ? hexDigit(text[i + 2]) : -1;
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * kHexBase + low);
    // The loop's own step adds the third. A decoded "%" is not read again: "%2541" gives "%41".
    i += kEscapeLength - 1;
  }
  return out;
}

}  // namespace orvante
