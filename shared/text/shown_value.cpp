#include "shared/text/shown_value.h"

namespace orvante {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";
constexpr unsigned char kDelete = 0x7f;
constexpr unsigned char kFirstPrintable = 0x20;
// UTF-8 encodes U+0080 to U+009F, the C1 controls, as this byte followed by
// 0x80 to 0x9f.
constexpr unsigned char kC1Lead = 0xc2;
constexpr unsigned char kC1Last = 0x9f;

bool isContinuation(unsigned char byte) {
  return (byte & 0xc0) == 0x80;
}

// The length of the valid UTF-8 character of two or more bytes at the start
// of text, or 0 when it does not start with one (a lone byte, an overlong
// form, a surrogate, beyond U+10FFFF).
std::size_t multiByteLength(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xbf;  // the range of the second byte
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    if (lead == 0xe0) low = 0xa0;
    if (lead == 0xed) high = 0x9f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    if (lead == 0xf0) low = 0x90;
    if (lead == 0xf4) high = 0x8f;
  }
  if (length == 0 || text.size() < length) return 0;
  const auto second = static_cast<unsigned char>(text[1]);
  if (second < low || second > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (!isContinuation(static_cast<unsigned char>(text[i]))) return 0;
  }
  return length;
}

void appendHexEscape(std::string& shown, unsigned char byte) {
  shown += "\\x";
  shown += kHexDigits[byte >> 4];
  shown += kHexDigits[byte & 0x0f];
}

void appendControl(std::string& shown, unsigned char byte) {
  if (byte == '\n') {
    shown += "\\n";
  } else if (byte == '\r') {
    shown += "\\r";
  } else if (byte == '\t') {
    shown += "\\t";
  } else {
    appendHexEscape(shown, byte);
  }
}

std::string escaped(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  while (!text.empty()) {
    const auto byte = static_cast<unsigned char>(text[0]);
    std::size_t taken = 1;
    if (byte < kFirstPrintable || byte == kDelete) {
      appendControl(shown, byte);
    } else if (byte < 0x80) {
      shown += text[0];
    } else if (std::size_t length = multiByteLength(text); length == 0) {
      appendHexEscape(shown, byte);
    } else if (byte == kC1Lead && static_cast<unsigned char>(text[1]) <= kC1Last) {
      appendHexEscape(shown, byte);
      appendHexEscape(shown, static_cast<unsigned char>(text[1]));
      taken = length;
    } else {
      shown.append(text.substr(0, length));
      taken = length;
    }
    text.remove_prefix(taken);
  }
  return shown;
}

// How far a cut at offset moves back to fall between two characters.
std::size_t characterStart(std::string_view text, std::size_t offset) {
  std::size_t start = offset;
  while (start > 0 && offset - start < 3 && isContinuation(static_cast<unsigned char>(text[start])))
    --start;
  return isContinuation(static_cast<unsigned char>(text[start])) ? offset : start;
}

}  // namespace

std::string shownValue(std::string_view value) {
  if (value.size() <= kShownValueLimit) return escaped(value);
  std::size_t headEnd = characterStart(value, kShownValueHead);
  std::size_t tailStart = characterStart(value, value.size() - kShownValueTail);
  return escaped(value.substr(0, headEnd)) + std::string(kShownValueCut) +
         escaped(value.substr(tailStart));
}

}  // namespace orvante
