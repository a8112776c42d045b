/*
 * Runs the system's python3 for tests through a shell: runPython gathers what a script prints, and
 * pythonHas tells by the exit status whether an import works.
 */
#include "tests/command_line/command_fixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace orvante::test {
namespace {

// The shell takes everything between single quotes literally, so an inner quote has to close,
// escape and reopen them: it's becomes 'it'\''s'.
std::string quotedForShell(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

}  // namespace

std::string runPython(const std::string& script, const std::string& file, int* status) {
  std::string scriptPath = file + ".py";
  {
    // The inner block closes the stream, so the script is wholly on disk before python3 reads it.
    std::ofstream out(scriptPath);
    out << script;
  }
  std::string command = std::string(kSystemPython) + " " + quotedForShell(scriptPath) + " " +
                        quotedForShell(file) + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return "";
  std::string output;
  char chunk[4096];
  while (std::size_t got = std::fread(chunk, 1, sizeof chunk, pipe)) output.append(chunk, got);
  int result = ::pclose(pipe);
  // A run that did not exit normally, such as one ended by a signal, counts as -1.
  int exitStatus = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
  if (status != nullptr) *status = exitStatus;
  EXPECT_EQ(exitStatus, 0) << "python3 failed:\n" << output;
  return output;
}

bool pythonHas(const std::string& module) {
  if (!std::filesystem::exists(kSystemPython)) return false;
  std::string command = std::string(kSystemPython) + " -c 'import " + module + "' 2>/dev/null";
  return std::system(command.c_str()) == 0;
}

}  // namespace orvante::test
