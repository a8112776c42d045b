/*
 * Checks the way of a printout from the raw printer stream to its destination. One table covers
 * printoutText(), which turns the stream into UTF-8 text; the PrinterTest cases run a Printer
 * against a raw file or a spooler script in a temporary directory. Writes gather into one printout
 * until finish() ends it and returns an empty string on success or a message on failure. When the
 * destination fails, the text should be found in a PRINTOUT- file in the data directory, and the
 * message should say where.
 */
#include "shared/console/printer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/file_size_limit.h"

namespace orvante {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps CR LF as it stands, so comparisons are byte for byte. A file that cannot be
// opened reads as empty.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct TextCase {
  const char* name;
  std::string stream;
  std::string text;
};

inline std::ostream& operator<<(std::ostream& out, const TextCase& c) {
  return out << c.name;
}

class PrintoutText : public testing::TestWithParam<TextCase> {};

TEST_P(PrintoutText, ConvertsTheStream) {
  EXPECT_EQ(printoutText(GetParam().stream), GetParam().text) << GetParam().name;
}

// Double width is shown by a space after each character until the line ends: "ab", the 0E byte,
// then "cd" gives "ab" + "c " + "d ", that is "abc d ", and the next line is normal again. A form
// feed ends it as well. No name function is given, so the tests are numbered and the row's name
// appears in the failure message.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrintoutText,
    testing::Values(TextCase{"CR LF becomes LF", "one\r\ntwo\r\n", "one\ntwo\n"},
                    TextCase{"lone CR and LF are line ends", "a\rb\nc", "a\nb\nc"},
                    TextCase{"CP437 glyphs as UTF-8", "\xc4\xb3\x82\r\n", "\u2500\u2502\u00e9\n"},
                    TextCase{"double width to the line's end",
                             "ab\x0e"
                             "cd\r\nef\r\n",
                             "abc d \nef\n"},
                    TextCase{"double width at the line start", "\x0eTODO\r\n", "T O D O \n"},
                    TextCase{"form feed kept as page break", "x\r\n\x0c\r\ny\r\n", "x\n\f\ny\n"},
                    TextCase{"form feed ends double width",
                             "\x0e"
                             "a\x0c"
                             "b",
                             "a \fb"},
                    TextCase{"other control characters dropped",
                             "a\x07\x01"
                             "b",
                             "ab"},
                    TextCase{"127 is the house",
                             "a\x7f"
                             "b",
                             "a\u2302b"}));

// Gives each test a fresh directory of its own, so printouts kept by one test are not counted in
// another.
class PrinterTest : public testing::Test {
 protected:
  void SetUp() override {
    // This must be a writable array, because mkdtemp replaces the X characters in place with the
    // name it chose.
    char pattern[] = "/tmp/orvante-printer-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A spooler script: copies its input to a file, or fails with a message.
  std::string fakeSpooler(const std::string& body) {
    fs::path script = dir_ / "fake-lp";
    // The temporary stream closes at the end of this statement, so the script is complete before
    // it runs; Linux refuses to execute a file that is still open for writing.
    std::ofstream(script) << "#!/bin/sh\n" << body << "\n";
    // A file made by a stream has no execute permission, and the spooler has to be run as a
    // program.
    fs::permissions(script, fs::perms::owner_all);
    return script.string();
  }
  // The "data" directory must exist before this is called, or the iterator throws. The order of
  // the result is unspecified, so a test with several kept files cannot rely on it.
  std::vector<fs::path> keptPrintouts() const {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(dir_ / "data")) {
      if (entry.path().filename().string().rfind("PRINTOUT-", 0) == 0) found.push_back(entry);
    }
    return found;
  }
  // The empty first field means no raw printer file, which leads the printout to the spooler. The
  // data directory is made here because keptPrintouts() reads it.
  PrinterSettings spooled(const std::string& spooler) {
    fs::create_directory(dir_ / "data");
    PrinterSettings settings{"", (dir_ / "data").string() + "/", spooler};
    settings.followUserSettings = false;  // the user's own config file has no say here
    return settings;
  }

  fs::path dir_;
};

TEST_F(PrinterTest, RawFileGetsTheStreamAppendedExactly) {
  fs::path file = dir_ / "printer.prn";
  std::ofstream(file, std::ios::binary) << "old\r\n";
  Printer printer({file.string(), "", "lp"});
  // The length counts every byte: 1 for 0E, 5 for TITLE, 2 for CR LF, 2 for the line glyphs, 2 for
  // CR LF, 1 for the form feed and 2 for the last CR LF, 15 in all.
  const std::string first = std::string(
      "\x0e"
      "TITLE\r\n\xc4\xc4\r\n\x0c\r\n",
      15);
  printer.write(first);
  EXPECT_EQ(printer.finish(), "");
  printer.write("second\r\n");
  EXPECT_EQ(printer.finish(), "");
  // The old content stays in front and the control bytes arrive unconverted, unlike on the way
  // through the spooler.
  EXPECT_EQ(readFile(file), "old\r\n" + first + "second\r\n");
}

TEST_F(PrinterTest, RawFileThatCannotBeWrittenIsReportedAndThePrintoutKept) {
  // The parent directory is left out on purpose, so opening the file fails with "No such file or
  // directory".
  fs::path file = dir_ / "missing-dir" / "printer.prn";
  fs::create_directory(dir_ / "data");
  Printer printer({file.string(), (dir_ / "data").string() + "/", "lp"});
  printer.write("\x0eTITLE\r\n");
  printer.write("x\r\n\x0c\r\n");
  std::string message = printer.finish();
  EXPECT_NE(message.find(file.string()), std::string::npos) << message;
  EXPECT_NE(message.find("No such file"), std::string::npos) << message;
  auto kept = keptPrintouts();
  ASSERT_EQ(kept.size(), 1u) << message;
  // The kept copy is the converted text, not the raw stream, and it still has the closing page
  // break that the spooler is not given.
  EXPECT_EQ(readFile(kept[0]), "T I T L E \nx\n\f\n");
  EXPECT_NE(message.find(kept[0].string()), std::string::npos) << message;
  // The next printout that reaches the file is not reported as failed.
  fs::create_directory(dir_ / "missing-dir");
  printer.write("next\r\n");
  EXPECT_EQ(printer.finish(), "");
  EXPECT_EQ(readFile(file), "next\r\n");
  EXPECT_EQ(keptPrintouts().size(), 1u);
}

TEST_F(PrinterTest, RawFileFailingHalfwayKeepsTheWholePrintout) {
  fs::path file = dir_ / "printer.prn";
  fs::create_directory(dir_ / "data");
  Printer printer({file.string(), (dir_ / "data").string() + "/", "lp"});
  printer.write("first\r\n");
  // The printer file turns into something that cannot be written.
  fs::remove(file);
  // A directory at the printer file's path makes opening it for writing fail even for root, which
  // a permission change would not.
  fs::create_directory(file);
  printer.write("second\r\n");
  std::string message = printer.finish();
  auto kept = keptPrintouts();
  ASSERT_EQ(kept.size(), 1u) << message;
  // The first write was made while the path was still usable, yet it must be in the copy: the
  // printer has to hold on to the whole printout until finish().
  EXPECT_EQ(readFile(kept[0]), "first\nsecond\n");
  EXPECT_NE(message.find("Is a directory"), std::string::npos) << message;
}

TEST_F(PrinterTest, SpoolerGetsThePrintoutAsText) {
  // Lies outside "data", so it can never be taken for a kept printout.
  fs::path received = dir_ / "received.txt";
  Printer printer(spooled(fakeSpooler("cat > '" + received.string() + "'")));
  printer.write("\x0eHI\r\n");
  printer.write("line \xb3\r\n\x0c\r\n");
  EXPECT_EQ(printer.finish(), "");
  EXPECT_EQ(readFile(received), "H I \nline \u2502\n")
      << "the closing page break would feed a blank sheet";
  EXPECT_TRUE(keptPrintouts().empty());
  // The next printout starts empty.
  printer.write("next\r\n");
  EXPECT_EQ(printer.finish(), "");
  // The script's ">" empties the file on each run, so only the second printout may be found here.
  EXPECT_EQ(readFile(received), "next\n");
}

TEST_F(PrinterTest, FailingSpoolerLeavesThePrintoutInTheDataDirectory) {
  // The script reads all its input before it fails, so the exit status is the cause here and not a
  // broken pipe.
  Printer printer(
      spooled(fakeSpooler("cat >/dev/null; echo 'lp: no default destination' >&2; "
                          "exit 1")));
  printer.write("keep me\r\n");
  std::string message = printer.finish();
  auto kept = keptPrintouts();
  ASSERT_EQ(kept.size(), 1u) << message;
  EXPECT_EQ(readFile(kept[0]), "keep me\n");
  EXPECT_EQ(kept[0].extension(), ".TXT");
  EXPECT_NE(message.find(kept[0].string()), std::string::npos) << message;
  EXPECT_NE(message.find("no default destination"), std::string::npos) << message;
}

TEST_F(PrinterTest, SpoolerEndingWithoutReadingIsAFailureNotACrash) {
  Printer printer(spooled(fakeSpooler("exit 3")));
  // With a reader that has gone, writing raises SIGPIPE, which ends the process by default; the
  // test program surviving this call is part of the check.
  printer.write(std::string(200000, 'x'));  // more than a pipe holds
  std::string message = printer.finish();
  EXPECT_EQ(keptPrintouts().size(), 1u) << message;
}

TEST_F(PrinterTest, MissingSpoolerLeavesThePrintoutsInSeparateFiles) {
  Printer printer(spooled((dir_ / "no-such-lp").string()));
  printer.write("one\r\n");
  std::string first = printer.finish();
  printer.write("two\r\n");
  std::string second = printer.finish();
  auto kept = keptPrintouts();
  // The second copy must get a file name of its own, even though it is made right after the first.
  ASSERT_EQ(kept.size(), 2u) << first << " / " << second;
  EXPECT_NE(first, second);
  EXPECT_NE(first.find("no-such-lp was not found"), std::string::npos) << first;
  std::string both = readFile(kept[0]) + readFile(kept[1]);
  // Both orders are accepted because a directory listing has no fixed order.
  EXPECT_TRUE(both == "one\ntwo\n" || both == "two\none\n") << both;
}

// A printout that does not fit into its kept copy (the disk fills up) leaves
// no cut file under the name of a kept copy, and the message says it is not
// kept.
TEST_F(PrinterTest, APrintoutCutShortIsNotLeftAsAKeptCopy) {
  Printer printer(spooled((dir_ / "no-such-lp").string()));
  printer.write(std::string(5000, 'x') + "\r\n");
  std::string message;
  {
    // The text is 5001 bytes, 5000 letters and one LF, so a limit of 1000 stops the copy partway.
    // The block keeps the limit object alive only around finish().
    test::FileSizeLimit limit(1000);
    message = printer.finish();
  }
  EXPECT_TRUE(keptPrintouts().empty()) << message;
  EXPECT_NE(message.find("could not be kept in"), std::string::npos) << message;
  EXPECT_NE(message.find("File too large"), std::string::npos) << message;
  EXPECT_EQ(message.find("is kept in"), std::string::npos) << message;
}

}  // namespace
}  // namespace orvante
