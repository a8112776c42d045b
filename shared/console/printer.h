// The printer of a terminal run. With a printer file named (ORV_PRINTER, or
// printer = file:PATH in the config file) the raw stream is appended to it as
// the console sends it. Otherwise each printout is collected and, when it
// ends, sent to the print spooler as UTF-8 text, under its job title and to
// the queue the config file names (lp -t TITLE -d QUEUE), without the
// closing page break, which would feed a blank sheet. When the spooler is
// missing or fails, or the printer file cannot be written, the printout is
// kept as text in a file in the data directory instead
// (PRINTOUT-date-time.TXT).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvante {

struct PrinterSettings {
  PrinterSettings(std::string raw, std::string prefix, std::string command = "lp")
      : rawFile(std::move(raw)), dataPrefix(std::move(prefix)), spooler(std::move(command)) {}

  std::string rawFile;     // append the raw stream here; empty: use the spooler
  std::string dataPrefix;  // the data directory prefix, for a printout kept in a file
  std::string spooler;     // the spooler command (looked up on PATH)
  // With no printer file given, the printer setting of the config file
  // (a printer file, or the queue) is taken.
  bool followUserSettings = true;
  std::string queue;  // the spooler's queue (lp -d); empty: its default
};

class Printer {
 public:
  explicit Printer(PrinterSettings settings);

  void write(std::string_view bytes);
  // Ends one printout, title naming its spooler job ("ORVANTE to-do
  // sheet"). Returns an empty text when all of it went to the printer, else
  // a message for the screen naming the cause and the file the printout is
  // kept in (or why it could not be kept).
  std::string finish(std::string_view title = {});

 private:
  void appendToRawFile(std::string_view bytes);
  std::string keepInFile(const std::string& text, const std::string& cause);

  PrinterSettings settings_;
  std::string printout_;    // the stream of the printout being collected (kept on a failure)
  std::string rawFailure_;  // the first failure writing the printer file
};

// The printout as plain UTF-8 text: CP437 glyphs as Unicode, CR LF (or a lone
// CR or LF) as a line feed, form feeds kept as page breaks, double-width text
// (from character 14 to the line's end) spelled wide with a space after each
// character, other control characters (0-31) dropped; 127 is the house.
std::string printoutText(std::string_view stream);

// The printout's text without its closing page break (a form feed and the
// line ends after it), which a spooler would print as a blank sheet.
std::string withoutClosingPageBreak(std::string text);

// Runs program (found on PATH unless it names a path) with the arguments and
// text on its standard input, output discarded. Returns an empty text on
// success, else the cause of the failure.
std::string runSpooler(const std::string& program, const std::vector<std::string>& arguments,
                       const std::string& text);

}  // namespace orvante
