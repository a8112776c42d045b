/*
 * Checks how KeyDecoder turns the bytes a terminal sends into PC keys, which are either a
 * character or an extended scan code. Most checks are rows of one table: each row's bytes go
 * through decode(), and describe() turns both the keys that came out and the expected keys into
 * text for comparison. The tests after the table cover what a single pass cannot show: when a key
 * becomes ready, how bytes are held between feeds, which keys count as Alt chords, and the Latin-1
 * setting.
 */
#include "shared/console/key_decoder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

namespace orvante {
namespace {

// Feeds bytes, then lets the escape timeout pass, and returns every key.
std::vector<Key> decode(std::string_view bytes,
                        KeyboardEncoding encoding = KeyboardEncoding::Utf8) {
  KeyDecoder decoder(encoding);
  decoder.feed(bytes);
  // Needed before the keys are taken: a last "\x1b" stays pending until the timeout makes it
  // Escape, and an unfinished "\x1b[1;5" is dropped here without giving a key.
  decoder.escapeTimeout();
  std::vector<Key> keys;
  while (decoder.hasKey()) keys.push_back(decoder.takeKey());
  return keys;
}

// Writes an extended key as "0+" and its scan code and a character as its plain number, so Down
// then q reads like "0+80 113 ". The space after each key keeps 1 followed by 30 apart from 130,
// and no keys at all give an empty text.
std::string describe(const std::vector<Key>& keys) {
  std::string text;
  for (Key k : keys) {
    text += k.isExtended() ? "0+" + std::to_string(k.scan) : std::to_string(k.ch);
    text += ' ';
  }
  return text;
}

Key ch(std::uint8_t c) {
  return Key::character(c);
}
Key ext(std::uint8_t s) {
  return Key::extended(s);
}

// The bytes are a std::string because one row starts with NUL, which would end a plain C string at
// once. An empty key list means the bytes must be swallowed without giving a key.
struct Case {
  const char* name;
  std::string bytes;
  std::vector<Key> keys;
};

// GoogleTest prints a parameter with this operator, which it finds because it stands in the same
// namespace as Case. Without it a failure would show the struct as raw bytes.
inline std::ostream& operator<<(std::ostream& out, const Case& c) {
  return out << c.name;
}

class KeyDecoderTable : public testing::TestWithParam<Case> {};

TEST_P(KeyDecoderTable, DecodesBytesToPcKeys) {
  const Case& c = GetParam();
  EXPECT_EQ(describe(decode(c.bytes)), describe(c.keys)) << c.name;
}

// Some literals are split because a hex escape takes in every hex digit after it: "\x1ba" would be
// one oversized escape, while "\x1bx" is fine since x is no hex digit. In xterm's modifier number
// the value is 1 plus Shift 1, Alt 2 and Ctrl 4, so "1;5" is Ctrl and "1;6" Ctrl-Shift. Only Ctrl
// with Left or Right has a scan code of its own in these rows; other modified arrows fall back to
// the plain key. F1 to F10 run from 59 to 68.
const Case kCases[] = {
    {"letters and digits", "aZ5 ", {ch('a'), ch('Z'), ch('5'), ch(' ')}},
    {"control letter", "\x03", {ch(3)}},
    {"carriage return is Enter", "\r", {ch(kEnter)}},
    {"line feed is Enter", "\n", {ch(kEnter)}},
    {"CR LF is one Enter", "\r\n", {ch(kEnter)}},
    {"two CRs are two Enters", "\r\r", {ch(kEnter), ch(kEnter)}},
    {"DEL is Backspace", "\x7f", {ch(kBackspace)}},
    {"BS is Backspace", "\b", {ch(kBackspace)}},
    {"Tab", "\t", {ch(kTab)}},
    {"NUL ignored", std::string(1, '\0') + "x", {ch('x')}},
    {"xterm Up", "\x1b[A", {ext(kScanUp)}},
    {"xterm Down", "\x1b[B", {ext(kScanDown)}},
    {"xterm Right", "\x1b[C", {ext(kScanRight)}},
    {"xterm Left", "\x1b[D", {ext(kScanLeft)}},
    {"xterm Home", "\x1b[H", {ext(kScanHome)}},
    {"xterm End", "\x1b[F", {ext(kScanEnd)}},
    {"SS3 Up (application cursor)", "\x1bOA", {ext(kScanUp)}},
    {"SS3 Home", "\x1bOH", {ext(kScanHome)}},
    {"SS3 End", "\x1bOF", {ext(kScanEnd)}},
    {"VT Home", "\x1b[1~", {ext(kScanHome)}},
    {"VT Insert", "\x1b[2~", {ext(kScanIns)}},
    {"VT Delete", "\x1b[3~", {ext(kScanDel)}},
    {"VT End", "\x1b[4~", {ext(kScanEnd)}},
    {"PgUp", "\x1b[5~", {ext(kScanPgUp)}},
    {"PgDn", "\x1b[6~", {ext(kScanPgDn)}},
    {"rxvt Home", "\x1b[7~", {ext(kScanHome)}},
    {"rxvt End", "\x1b[8~", {ext(kScanEnd)}},
    {"F1 SS3", "\x1bOP", {ext(59)}},
    {"F4 SS3", "\x1bOS", {ext(62)}},
    {"F1 VT", "\x1b[11~", {ext(59)}},
    {"F5", "\x1b[15~", {ext(63)}},
    {"F6", "\x1b[17~", {ext(64)}},
    {"F10", "\x1b[21~", {ext(68)}},
    {"F11 has no PC key here", "\x1b[23~", {}},
    {"Linux console F1", "\x1b[[A", {ext(59)}},
    {"Linux console F5", "\x1b[[E", {ext(63)}},
    {"Shift-Tab", "\x1b[Z", {ext(kScanShiftTab)}},
    {"Ctrl-Left xterm", "\x1b[1;5D", {ext(kScanCtrlLeft)}},
    {"Ctrl-Right xterm", "\x1b[1;5C", {ext(kScanCtrlRight)}},
    {"Ctrl-Shift-Right", "\x1b[1;6C", {ext(kScanCtrlRight)}},
    {"Ctrl-Right SS3 modifier", "\x1bO5C", {ext(kScanCtrlRight)}},
    {"Ctrl-Left rxvt", "\x1bOd", {ext(kScanCtrlLeft)}},
    {"Ctrl-Right rxvt", "\x1bOc", {ext(kScanCtrlRight)}},
    {"Shift-Up is Up", "\x1b[1;2A", {ext(kScanUp)}},
    {"Alt-Left is Left", "\x1b[1;3D", {ext(kScanLeft)}},
    {"Shift-Left rxvt is Left", "\x1b[d", {ext(kScanLeft)}},
    {"Ctrl-PgDn is PgDn", "\x1b[6;5~", {ext(kScanPgDn)}},
    {"rxvt Ctrl-Del is Del", "\x1b[3^", {ext(kScanDel)}},
    {"rxvt Shift-Del is Del", "\x1b[3$", {ext(kScanDel)}},
    {"keypad Enter", "\x1bOM", {ch(kEnter)}},
    {"keypad digit", "\x1bOq", {ch('1')}},
    {"keypad minus", "\x1bOm", {ch('-')}},
    {"lone Escape after timeout", "\x1b", {ch(kEscape)}},
    {"two Escapes", "\x1b\x1b", {ch(kEscape), ch(kEscape)}},
    {"Alt chord of a letter", "\x1bx", {ext(45)}},
    {"Alt chord of a capital letter",
     "\x1b"
     "A",
     {ext(kScanAltA)}},
    {"Alt chord of a small letter",
     "\x1b"
     "a",
     {ext(kScanAltA)}},
    {"Alt chord of the first letter row", "\x1bq", {ext(16)}},
    {"Alt chord of a digit",
     "\x1b"
     "1",
     {ext(kScanAlt1)}},
    {"Alt chord of zero",
     "\x1b"
     "0",
     {ext(129)}},
    {"Alt chord of a sign", "\x1b;", {ext(kScanAltOther)}},
    {"Alt chord of Enter", "\x1b\r", {ext(kScanAltOther)}},
    {"Alt chord of Backspace", "\x1b\x7f", {ext(kScanAltOther)}},
    {"Alt chord then a key",
     "\x1b"
     "ab",
     {ext(kScanAltA), ch('b')}},
    {"Alt chord of a Latin-1 letter in UTF-8", "\x1b\xc3\xa9z", {ext(kScanAltOther), ch('z')}},
    {"Escape then an arrow", "\x1b\x1b[A", {ch(kEscape), ext(kScanUp)}},
    {"keys after a sequence", "\x1b[Bq\r", {ext(kScanDown), ch('q'), ch(kEnter)}},
    {"unknown CSI swallowed", "\x1b[99~x", {ch('x')}},
    {"focus report swallowed", "\x1b[I", {}},
    {"private-marker CSI swallowed", "\x1b[?1;2cx", {ch('x')}},
    {"SGR mouse swallowed", "\x1b[<0;10;5Mx", {ch('x')}},
    {"overlong CSI swallowed", "\x1b[11111111111111111111111111111~y", {ch('y')}},
    {"unfinished CSI dropped at timeout", "\x1b[1;5", {}},
    {"cut-off CSI then new sequence", "\x1b[1\x1b[B", {ext(kScanDown)}},
    {"UTF-8 e acute", "\xc3\xa9", {ch(130)}},
    {"UTF-8 u umlaut and pound", "\xc3\xbc\xc2\xa3", {ch(129), ch(156)}},
    {"UTF-8 box line", "\xe2\x94\x80", {ch(196)}},
    {"UTF-8 not in CP437 is a key of its own",
     "\xe2\x82\xac"
     "a",
     {ext(kScanUnencodable), ch('a')}},
    {"UTF-8 four-byte not in CP437",
     "\xf0\x9f\x98\x80"
     "b",
     {ext(kScanUnencodable), ch('b')}},
    {"broken UTF-8 dropped",
     "\xc3"
     "a",
     {ch('a')}},
    {"stray continuation ignored", "\x80z", {ch('z')}},
};

// GoogleTest accepts only letters, digits and underscores in these names, so "CR LF is one Enter"
// becomes "CR_LF_is_one_Enter". Two rows must not end up with the same name after this, as
// duplicates are refused.
INSTANTIATE_TEST_SUITE_P(Sequences, KeyDecoderTable, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                           std::string name;
                           for (char c : std::string(info.param.name)) {
                             // The cast matters where char is signed: a negative value other than
                             // EOF passed to isalnum is undefined behaviour.
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           }
                           return name;
                         });

// An Escape byte may be the key itself or the start of a sequence, so it is held as pending, with
// no key ready, until the timeout settles it.
TEST(KeyDecoder, EscapeWaitsForTheTimeout) {
  KeyDecoder decoder;
  decoder.feed(std::string_view("\x1b"));
  EXPECT_FALSE(decoder.hasKey());
  EXPECT_TRUE(decoder.pending());
  decoder.escapeTimeout();
  ASSERT_TRUE(decoder.hasKey());
  EXPECT_EQ(decoder.takeKey(), ch(kEscape));
  EXPECT_FALSE(decoder.pending());
}

// Each chord must give exactly one key, since keys[0] is read next. The messages leave out the
// first byte, so that a failure prints the letter and not a raw Escape.
TEST(KeyDecoder, AltChordsAreKnownAsSuch) {
  for (std::string_view chord : {"\x1bq", "\x1bp",
                                 "\x1b"
                                 "a",
                                 "\x1bl", "\x1bz", "\x1bm",
                                 "\x1b"
                                 "1",
                                 "\x1b=", "\x1b;"}) {
    std::vector<Key> keys = decode(chord);
    ASSERT_EQ(keys.size(), 1u) << chord.substr(1);
    EXPECT_TRUE(keys[0].isAltChord()) << chord.substr(1);
  }
  // Being extended is not enough to be an Alt chord: Shift-Tab, function keys, arrows and
  // Ctrl-Right are extended too, and the plain letter is a character.
  for (std::string_view key :
       {"\x1b[Z", "\x1bOP", "\x1b[21~", "\x1b[A", "\x1b[6~", "\x1b[1;5C", "a"}) {
    std::vector<Key> keys = decode(key);
    // For "a" this substr gives an empty text and does not throw, because a start equal to the
    // length is allowed.
    ASSERT_EQ(keys.size(), 1u) << key.substr(1);
    EXPECT_FALSE(keys[0].isAltChord()) << key.substr(1);
  }
}

// The same two bytes fed together are Alt-A in the table; the timeout between them is what makes
// them Escape and a letter.
TEST(KeyDecoder, EscapeThenAPauseThenALetterAreTwoKeys) {
  KeyDecoder decoder;
  decoder.feed(std::string_view("\x1b"));
  decoder.escapeTimeout();
  decoder.feed(std::string_view("a"));
  ASSERT_TRUE(decoder.hasKey());
  EXPECT_EQ(decoder.takeKey(), ch(kEscape));
  ASSERT_TRUE(decoder.hasKey());
  EXPECT_EQ(decoder.takeKey(), ch('a'));
  EXPECT_FALSE(decoder.hasKey());
}

// The decoder must carry "\x1b[" over to the next feed. No timeout is called in between, as that
// would drop the unfinished sequence, and the final "~" alone completes the key.
TEST(KeyDecoder, SequenceSplitAcrossReadsIsOneKey) {
  KeyDecoder decoder;
  decoder.feed(std::string_view("\x1b["));
  EXPECT_TRUE(decoder.pending());
  decoder.feed(std::string_view("6~"));
  EXPECT_FALSE(decoder.pending());
  ASSERT_TRUE(decoder.hasKey());
  EXPECT_EQ(decoder.takeKey(), ext(kScanPgDn));
  EXPECT_FALSE(decoder.hasKey());
}

// No byte here is an Escape, so nothing has to wait: the two bytes C3 A9 are complete and give
// 130, the CP437 code of e acute.
TEST(KeyDecoder, CharacterKeysAreReadyWithoutTimeout) {
  KeyDecoder decoder;
  decoder.feed(std::string_view("a\xc3\xa9"));
  EXPECT_FALSE(decoder.pending());
  ASSERT_TRUE(decoder.hasKey());
  EXPECT_EQ(decoder.takeKey(), ch('a'));
  EXPECT_EQ(decoder.takeKey(), ch(130));
}

// The encoding changes what the same bytes mean: E9 is e acute in Latin-1 but the first byte of a
// three-byte character in UTF-8. The expected codes are those the table wants for the UTF-8 forms
// of the same letters.
TEST(KeyDecoder, Latin1KeyboardBytesAreCharacters) {
  EXPECT_EQ(describe(decode("\xe9\xfc", KeyboardEncoding::Latin1)), describe({ch(130), ch(129)}));
}

}  // namespace
}  // namespace orvante
