// The real parts of the road to a phone, for the tests that take it: a
// CalDAV server (Radicale or Xandikos) started on 127.0.0.1 at a free port
// over a storage in the test's directory and stopped by its pid, and
// vdirsyncer keeping orv's vdir in step with it, configured as the README
// says. Nothing of the user's home is used: every configuration, status and
// cache lives in the test's directory.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/orv_fixture.h"

namespace orvante::test {

bool onPath(const std::string& program);
// Why a test cannot run: the first of the programs that is not installed
// (each from the Debian package of its name), named; empty when all are.
std::string missingProgram(const std::vector<std::string>& programs);
void writeText(const std::string& path, const std::string& text);

struct ToolRun {
  int status;
  std::string out;
};

// Today as the programs take it (MM-DD-YYYY) a number of days from now, and
// the same day as YYYY-MM-DD.
std::string systemDateIn(int days);
std::string isoIn(int days);

enum class ServerKind { Radicale, Xandikos };

const char* programOf(ServerKind kind);

// A CalDAV server without authentication whose task list is "tasks" (at
// /test/tasks/ on Radicale, made there by the test; on Xandikos the one the
// phone makes in the user's calendars), its output in a file of its own.
class CaldavServer {
 public:
  CaldavServer(ServerKind kind, const std::string& root);
  ~CaldavServer();
  CaldavServer(const CaldavServer&) = delete;
  CaldavServer& operator=(const CaldavServer&) = delete;

  bool listening() const;
  std::string url() const;
  std::string log() const;

 private:
  int port_;
  std::string logPath_;
  pid_t pid_ = -1;
};

// A data directory, a server and orv's vdir ("orv/tasks" in root) with
// vdirsyncer's configuration in the test's home: the pair orvante of the
// README (the local vdir a, the server b, b winning a conflict), and more
// pairs of other vdirs of the same collection when asked.
class CaldavWorld {
 public:
  CaldavWorld(TempDataDir& dir, ServerKind kind);

  // Starts the server and writes the configuration: what went wrong (the
  // server not listening), empty once the world is ready. extraVdirs names
  // further local vdirs in root, each with its pair of the same name.
  std::string start(const std::vector<std::string>& extraVdirs = {});

  // A shell command in root with the test's home, configuration, cache,
  // data directory (CAL) and vdir (ORVANTE_VDIR).
  ToolRun shell(const std::string& command) const;
  ToolRun orvSync() const;
  // The README's timer line.
  ToolRun timerLine() const;

  const std::string& root() const { return root_; }
  std::string vdir() const { return root_ + "/orv/tasks"; }
  const CaldavServer& server() const { return *server_; }

 private:
  TempDataDir& dir_;
  ServerKind kind_;
  std::string root_;
  std::optional<CaldavServer> server_;
};

}  // namespace orvante::test
