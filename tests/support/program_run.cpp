/*
 * Gives a test a throwaway data directory and runs a whole program over it in the test's own
 * process. backendFor ties a headless backend to the directory, and runProgram turns the end of
 * the program, or of its key script, into a RunOutcome.
 */
#include "tests/support/program_run.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace orvante::test {

TempDataDir::TempDataDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "orvante-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so the pattern holds the real name afterwards.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary directory");
  path_ = pattern;
}

TempDataDir::~TempDataDir() {
  std::error_code ignored;
  // A test may have taken away its own rights to the directory, which would keep the files in it
  // from being removed. The error_code forms keep the destructor from throwing.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void TempDataDir::write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + file(name));
}

std::string TempDataDir::read(const std::string& name) const {
  std::ifstream in(file(name), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file(name));
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool TempDataDir::exists(const std::string& name) const {
  return std::filesystem::exists(file(name));
}

void writeConfigFile(const std::string& path, const std::string& text) {
  namespace fs = std::filesystem;
  const fs::path directory = fs::path(path).parent_path();
  fs::create_directories(directory);
  // Sets the rights outright instead of adding to them, which drops whatever the umask left to
  // others. Only the innermost directory is changed.
  fs::permissions(directory, fs::perms::owner_all);
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + path);
  }
  // The stream is closed by the end of its scope, so the contents are written out before the
  // rights are set.
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
}

RunOutcome runProgram(const std::function<int(Console&)>& program, HeadlessBackend& backend) {
  Console console(backend);
  RunOutcome outcome;
  try {
    outcome.status = program(console);
  } catch (const ScriptEnded&) {
    // The status stays 0 here, so a test must look at scriptEnded to tell this from a run that
    // ended with 0.
    outcome.scriptEnded = true;
  }
  outcome.exitMessage = console.exitMessage();
  return outcome;
}

HeadlessBackend backendFor(const TempDataDir& dir, std::string_view keys, std::string date) {
  HeadlessBackend backend;
  backend.setEnv("CAL", dir.prefix());
  backend.setDate(std::move(date));
  backend.keys(keys);
  return backend;
}

}  // namespace orvante::test
