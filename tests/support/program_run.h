// Whole program runs in-process: a temporary data directory, the headless
// console, and the outcome of the run.
#pragma once

#include <functional>
#include <string>

#include "shared/console/console.h"
#include "shared/console/headless_backend.h"

namespace orvante::test {

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class TempDataDir {
 public:
  TempDataDir();
  ~TempDataDir();
  TempDataDir(const TempDataDir&) = delete;
  TempDataDir& operator=(const TempDataDir&) = delete;

  const std::string& path() const { return path_; }
  // The CAL value naming this directory (with its trailing separator).
  std::string prefix() const { return path_ + "/"; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

  void write(const std::string& name, const std::string& bytes) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;

 private:
  std::string path_;
};

// Writes a config file (its directories made) that only its user can change,
// whatever the umask: the programs refuse one that another user could.
void writeConfigFile(const std::string& path, const std::string& text);

struct RunOutcome {
  int status = 0;
  bool scriptEnded = false;  // the run was still waiting for keys
  std::string exitMessage;   // what the program leaves to be printed after the terminal
};

// Runs a program on a console over the backend until it ends, hands over, or
// waits for a key the script does not hold.
RunOutcome runProgram(const std::function<int(Console&)>& program, HeadlessBackend& backend);

// A backend with the date 07-22-1987 (unless changed), CAL naming the
// directory, and the given keys.
HeadlessBackend backendFor(const TempDataDir& dir, std::string_view keys,
                           std::string date = "07-22-1987");

}  // namespace orvante::test
