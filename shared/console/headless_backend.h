// A console backend without a terminal, for tests: keys come from a script,
// the date and time are fixed, the printer stream is captured, program starts
// are recorded, and the page can be read back at any key wait.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "shared/console/console_backend.h"

namespace orvante {

// Thrown out of a key wait when the script has no keys left: the run under
// test ends there. Deliberately not a std::exception.
struct ScriptEnded {};

class HeadlessBackend : public ConsoleBackend {
 public:
  HeadlessBackend();

  // Adds keys to the script. Plain characters are typed as they are (UTF-8 is
  // taken to CP437); names in angle brackets are keys: <Enter> <Esc> <Tab>
  // <BS> <Up> <Down> <Left> <Right> <Home> <End> <PgUp> <PgDn> <Ins> <Del>
  // <F1>..<F10> <ShiftTab> <CtrlLeft> <CtrlRight> <lt> (a "<"), <HUP> (a
  // hang-up at that point), <snap:NAME> (take a snapshot of the page when
  // the program waits for the key after it), and <idle> (the program waits
  // there without a key, asking the wait's check, until the check says it
  // did something; a wait without a check must not meet it).
  HeadlessBackend& keys(std::string_view script);
  HeadlessBackend& press(Key key);

  void setDate(std::string mmddyyyy) { date_ = std::move(mmddyyyy); }
  void setTime(std::string hhmmss) { time_ = std::move(hhmmss); }
  void setEnv(const std::string& name, const std::string& value) { env_[name] = value; }
  void unsetEnv(const std::string& name) { env_.erase(name); }
  // Makes printerFinish report a failed printout with this message.
  void failPrinter(std::string message) { printerFailure_ = std::move(message); }

  // The page as the program left it at a named snapshot.
  const TextPage& snapshot(const std::string& name) const;
  bool hasSnapshot(const std::string& name) const { return snapshots_.count(name) != 0; }
  // Runs action once the snapshot of that name is taken: what the program
  // is to meet at that wait, and not before, is started there.
  void onSnapshot(const std::string& name, std::function<void()> action) {
    snapshotActions_[name] = std::move(action);
  }
  // The page at the last key wait or present.
  const TextPage& lastPage() const { return last_; }

  const std::string& printerBytes() const { return printer_; }
  int printoutsFinished() const { return printouts_; }
  // The spooler job title of each printout finished, in order.
  const std::vector<std::string>& printoutTitles() const { return printoutTitles_; }
  const std::vector<std::string>& startedPrograms() const { return started_; }
  int bells() const { return bells_; }
  int chirps() const { return chirps_; }
  int keysLeft() const;
  int keyWaits() const { return keyWaits_; }

  // ConsoleBackend
  void present(TextPage& page) override;
  Key nextKey(const TextPage& page) override;
  std::optional<Key> nextKeyUnless(const TextPage& page, const WaitCheck& check) override;
  Key pollKey() override;
  void bell() override { ++bells_; }
  void chirp() override { ++chirps_; }
  void printerWrite(std::string_view bytes) override { printer_.append(bytes); }
  std::string printerFinish(std::string_view title) override;
  std::string environment(const std::string& name) override;
  std::optional<std::string> lookupEnvironment(const std::string& name) override;
  std::string systemDate() override { return date_; }
  std::string systemTime() override { return time_; }
  std::string startProgram(const std::string& name) override;

 private:
  struct Step {
    enum Kind { Press, Snapshot, HangUp, Idle } kind;
    Key key;
    std::string name;
  };
  void takeSnapshots(const TextPage& page);

  std::deque<Step> script_;
  std::map<std::string, TextPage> snapshots_;
  std::map<std::string, std::function<void()>> snapshotActions_;
  std::map<std::string, std::string> env_;
  TextPage last_;
  std::string date_ = "07-22-1987";
  std::string time_ = "12:00:00";
  std::string printer_;
  std::string printerFailure_;
  std::vector<std::string> started_;
  int printouts_ = 0;
  std::vector<std::string> printoutTitles_;
  int bells_ = 0;
  int chirps_ = 0;
  int keyWaits_ = 0;
};

}  // namespace orvante
