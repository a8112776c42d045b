// The conversions every run without the screen relies on: code page 437 and
// UTF-8, and the files' dates on the real calendar.
#include <gtest/gtest.h>

#include "shared/dates/calendar_dates.h"
#include "shared/text/cp437.h"
#include "shared/text/text_export.h"

namespace orvante {
namespace {

TEST(TextConversion, RoundTripAndRefusals) {
  const std::string cp437 = "Caf\x82 \x9c\x35 \xe1 \xb0\xdb \x7f";
  const std::string utf8 =
      "Caf\xc3\xa9 \xc2\xa3"
      "5 \xc3\x9f \xe2\x96\x91\xe2\x96\x88 \xe2\x8c\x82";
  EXPECT_EQ(textFromCodePage437(cp437), utf8);
  EXPECT_EQ(textToCodePage437(utf8), cp437);

  const struct {
    const char* name;
    std::string text;
    const char* message;
  } refused[] = {
      {"a lone continuation byte", "a\x80", "not UTF-8 (byte 0x80)"},
      {"cut short", "a\xc3", "it ends inside a character"},
      {"overlong", "\xc0\xaf", "a malformed character"},
      {"a surrogate", "\xed\xa0\x80", "a malformed character"},
      {"a line break", "a\nb", "the control character U+000A"},
      {"delete", "a\x7f", "the control character U+007F"},
      {"a smiley the PC shows for byte 1", "\xe2\x98\xba",
       "(U+263A) is how the PC shows the control byte 0x01, which cannot stand in a job's text"},
      {"the Enter-key picture of byte 23", "\xe2\x86\xa8", "the control byte 0x17"},
      {"an emoji", "\xf0\x9f\x99\x82", "'\xf0\x9f\x99\x82' (U+1F642) has no form"},
  };
  for (const auto& c : refused) {
    try {
      textToCodePage437(c.text);
      ADD_FAILURE() << c.name << " accepted";
    } catch (const TextConversionError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos)
          << c.name << ": " << error.what();
    }
  }
}

// The text of a text file: the ASCII bytes, the control characters among
// them, stay as they are; the others become their characters in UTF-8.
TEST(TextConversion, TextFileBytesOfCodePage437) {
  for (int byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    std::string cp437(1, static_cast<char>(byte));
    EXPECT_EQ(cp437TextToUtf8(cp437), byte < 128 ? cp437 : cp437ToUtf8(cp437));
  }
  EXPECT_EQ(cp437TextToUtf8("Caf\x82 5\x9c\r\n\x0c"), "Caf\u00e9 5\u00a3\r\n\x0c");
}

// Every byte a job's text can hold comes back from its UTF-8 as itself; the
// control bytes 1-31 (shown as the PC's glyphs) are refused on the way back,
// and byte 0 shows as the blank it is on the screen.
TEST(TextConversion, EveryByteOfCodePage437) {
  for (int byte = 0; byte < 256; ++byte) {
    std::string cp437(1, static_cast<char>(byte));
    std::string utf8 = textFromCodePage437(cp437);
    SCOPED_TRACE(byte);
    if (byte == 0) {
      EXPECT_EQ(utf8, " ");
    } else if (byte < 0x20) {
      EXPECT_THROW(textToCodePage437(utf8), TextConversionError);
    } else {
      EXPECT_EQ(textToCodePage437(utf8), cp437);
    }
  }
}

TEST(CalendarDates, IsoDatesOfTheRealCalendar) {
  const struct {
    const char* text;
    bool valid;
  } cases[] = {{"2028-02-29", true},  {"2000-02-29", true},  {"2027-02-29", false},
               {"2100-02-29", false}, {"2027-04-31", false}, {"2027-12-31", true},
               {"2027-1-01", false},  {"27-01-01", false},   {"2027-00-10", false},
               {"2027-01-00", false}, {"2027/01/01", false}, {"2027-01-01x", false}};
  for (const auto& c : cases) {
    std::optional<CalendarDate> date = parseIsoDate(c.text);
    EXPECT_EQ(date.has_value(), c.valid) << c.text;
    if (date) {
      EXPECT_EQ(isoDate(*date), c.text);
    }
  }
}

// A text of the form whose day the calendar lacks is told in plain words;
// a real date and a text of another form have nothing to tell.
TEST(CalendarDates, TheDayATextOfTheFormLacks) {
  const struct {
    const char* text;
    const char* missing;  // "" for nothing
  } cases[] = {{"2027-02-30", "February 2027 has no 30th"},
               {"2027-02-29", "February 2027 has no 29th"},
               {"2100-02-29", "February 2100 has no 29th"},
               {"2028-02-29", ""},
               {"2027-06-31", "June 2027 has no 31st"},
               {"2027-12-32", "December 2027 has no 32nd"},
               {"2027-12-33", "December 2027 has no 33rd"},
               {"2027-12-41", "December 2027 has no 41st"},
               {"2027-01-00", "January 2027 has no day 0"},
               {"2027-13-01", "a year has no month 13"},
               {"2027-00-10", "a year has no month 0"},
               {"2027-12-31", ""},
               {"2027-1-01", ""},
               {"2027/02/30", ""},
               {"27-02-30", ""}};
  for (const auto& c : cases) {
    std::optional<std::string> missing = missingDayOf(c.text);
    EXPECT_EQ(missing.value_or(""), c.missing) << c.text;
  }
}

TEST(CalendarDates, TheDayAStoredDateComesDue) {
  const struct {
    const char* stored;
    const char* due;   // "" for none
    const char* real;  // the date itself on the real calendar, "" for none
  } cases[] = {
      {" 7-22-87", "1987-07-22", "1987-07-22"},
      {"12-31-99", "1999-12-31", "1999-12-31"},
      {" 1- 1-00", "2000-01-01", "2000-01-01"},
      {" 2-31-27", "2027-02-28", ""},
      {" 2-29-27", "2027-02-28", ""},
      {" 2-29-28", "2028-02-29", "2028-02-29"},
      {" 4-31-27", "2027-04-30", ""},
      {" 2-30-28", "2028-02-29", ""},
      {" 2-31-00", "2000-02-29", ""},
      {"  -  -  ", "", ""},
      {"12-31-84", "2084-12-31", "2084-12-31"},
      {"00-00-00", "", ""},
      {"13-01-87", "", ""},
      {" 1-32-87", "", ""},
  };
  for (const auto& c : cases) {
    std::optional<CalendarDate> due = dayDue(std::string_view(c.stored));
    EXPECT_EQ(due ? isoDate(*due) : "", c.due) << c.stored;
    std::optional<CalendarDate> real = realDate(c.stored);
    EXPECT_EQ(real ? isoDate(*real) : "", c.real) << c.stored;
  }
  // The day it comes due lies in its own month, so never after the next
  // month's dates.
  EXPECT_LT(dateKey(storedParts(*dayDue(std::string_view(" 2-31-27")))), dateKeyOf(" 3- 1-27"));
}

}  // namespace
}  // namespace orvante
