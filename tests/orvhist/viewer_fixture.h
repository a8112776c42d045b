// Whole runs of the history viewer in-process: a fixture data directory,
// a key script, the screens at the key waits and the files afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "orvhist/orvhist.h"
#include "shared/store/data_dir.h"
#include "tests/support/history_fixture.h"
#include "tests/support/program_run.h"
#include "tests/support/screen.h"

namespace orvante::test {

inline constexpr const char* kEndOfList =
    "End of List:  E=Edit above   L=List again   X=eXit   other keys=current jobs";
inline constexpr const char* kMore =
    "more...    S=Stop    E=Edit    X=eXit     other keys=next page";

// The keys from the search screen to a listing: option, output, the period
// as it stands, the order.
inline std::string listingKeys(const std::string& option, const std::string& output,
                               const std::string& order = "<Enter>") {
  return option + output + "<Enter>" + order;
}

class ViewerRun : public ::testing::Test {
 protected:
  void SetUp() override { ::unsetenv(kLockFdVariable); }
  void TearDown() override { ::unsetenv(kLockFdVariable); }

  void write(const std::vector<std::string>& functions, const std::vector<HistoryEntry>& entries,
             char marker = '#', const std::vector<std::string>& archived = {}) {
    writeViewerData(dir, functions, entries, marker, archived);
  }

  // Runs the viewer with the keys; a new backend each time.
  RunOutcome run(const std::string& keys) {
    ::unsetenv(kLockFdVariable);
    backend = backendFor(dir, keys);
    return runProgram(runOrvhist, backend);
  }
  const TextPage& snap(const std::string& name) const {
    EXPECT_TRUE(backend.hasSnapshot(name)) << name << "\n" << dump(backend.lastPage());
    return backend.hasSnapshot(name) ? backend.snapshot(name) : backend.lastPage();
  }
  const TextPage& page() const { return backend.lastPage(); }
  std::string history() const { return dir.read("HISTORY.OVT"); }

  TempDataDir dir;
  HeadlessBackend backend;
};

}  // namespace orvante::test

namespace orvante::test {

// The descriptions (trailing spaces cut) of the list lines of a list file,
// in file order.
inline std::vector<std::string> listedDescriptions(const std::string& file) {
  std::vector<std::string> listed;
  std::size_t pos = 0;
  while (pos < file.size()) {
    std::size_t end = file.find("\r\n", pos);
    if (end == std::string::npos) end = file.size();
    std::string line = file.substr(pos, end - pos);
    pos = end + 2;
    if (line.size() == 79 && line.compare(0, 2, "- ") == 0 && line.compare(10, 3, " - ") == 0 &&
        line[4] == '-') {
      std::string description = line.substr(13, 55);
      description.erase(description.find_last_not_of(' ') + 1);
      listed.push_back(description);
    }
  }
  return listed;
}

}  // namespace orvante::test
