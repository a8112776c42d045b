// Turns the bytes a terminal sends for key presses into PC keys: characters,
// and character 0 with a scan code for the cursor, editing and function keys.
// Escape sequences of the xterm, VT, rxvt and Linux console kinds are known;
// other sequences are swallowed. A lone Escape is only known to be one when
// no further byte follows within a short time: the reader then calls
// escapeTimeout(). Escape with another key before that time is an Alt chord.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "shared/console/key.h"

namespace orvante {

// How long to wait after an Escape byte for the rest of a sequence.
inline constexpr int kEscapeTimeoutMs = 25;

enum class KeyboardEncoding { Utf8, Latin1 };

class KeyDecoder {
 public:
  explicit KeyDecoder(KeyboardEncoding encoding = KeyboardEncoding::Utf8) : encoding_(encoding) {}

  void feed(std::uint8_t byte);
  void feed(std::string_view bytes) {
    for (unsigned char b : bytes) feed(b);
  }
  // No byte arrived within kEscapeTimeoutMs after the last one: an Escape on
  // its own is the Escape key; an unfinished sequence is dropped.
  void escapeTimeout();

  // True while a sequence is unfinished (the reader should wait briefly for
  // more bytes, then call escapeTimeout).
  bool pending() const { return state_ != State::Ground; }
  bool hasKey() const { return !keys_.empty(); }
  Key takeKey();

 private:
  enum class State { Ground, Escape, Csi, Ss3, LinuxFunction, Utf8 };
  // Longest parameter text kept; longer sequences are swallowed whole.
  static constexpr std::size_t kMaxParameterBytes = 16;

  void ground(std::uint8_t byte);
  void escape(std::uint8_t byte);
  void csi(std::uint8_t byte);
  void ss3(std::uint8_t byte);
  void linuxFunction(std::uint8_t byte);
  void utf8(std::uint8_t byte);
  void startUtf8(std::uint8_t lead);
  void character(char32_t codePoint);
  void finishCsi(std::uint8_t finalByte);
  void emit(Key key) { keys_.push_back(key); }
  void reset();

  KeyboardEncoding encoding_;
  State state_ = State::Ground;
  std::string parameters_;  // the parameter and intermediate bytes of a CSI or SS3
  bool overlong_ = false;   // parameters_ overflowed: swallow the sequence
  char32_t codePoint_ = 0;  // UTF-8 character being assembled
  int continuationBytes_ = 0;
  bool lastWasCarriageReturn_ = false;
  std::deque<Key> keys_;
};

}  // namespace orvante
