// orv's merge with a vdir (orv/sync/) is the one part of orv that reads
// iCalendar, with libical (and ICU through it): it is built as a module of
// its own (orvsync.so) that orv loads on the first merge, so that a run that
// does not sync loads neither. This is orv's side of it: the table of the
// merge's functions, and the calls the screens and the command line make.
#pragma once

#include <string>

#include "orv/orv_state.h"
#include "orv/session_requests.h"
#include "shared/command_line.h"

namespace orvante {

enum class SessionMessage { NoWait, WaitForKey };

// The merge's functions (orv/sync/vdir_sync.h), orv --import's, which reads
// iCalendar exports as the merge reads items (orv/cli/job_import.h), and the
// version of the suite they were built with.
struct SyncModule {
  const char* suiteVersion;
  int (*fromCommandLine)(const ParsedOptions&, CommandContext&);
  bool (*inSession)(OrvState&, SessionMessage);
  int (*handedToSession)(SessionRun&);
  int (*importFromCommandLine)(const ParsedOptions&, CommandContext&);
  int (*importHandedToSession)(SessionRun&);
};

// The module's file, and the function of it that gives its table.
inline constexpr const char* kSyncModuleFile = "orvsync.so";
inline constexpr const char* kSyncModuleEntry = "orvanteSyncModule";
using SyncModuleEntry = const SyncModule* (*)();

// The table. orv loads the module for it at the first call (later calls
// find it loaded; orv/sync_loader.cpp); the module itself, the tests and
// the benchmarks link the merge in and give its functions
// (orv/sync/linked_sync.cpp). Throws FatalError when the module cannot be
// loaded.
const SyncModule& syncModule();

// orv --sync.
int syncFromCommandLine(const ParsedOptions& options, CommandContext& context);

// orv --sync handed to the open session, made there.
int syncHandedToSession(SessionRun& run);

// orv --import.
int importThroughModule(const ParsedOptions& options, CommandContext& context);
// orv --import handed to the open session, made there.
int importHandedToSession(SessionRun& run);

// The merge within a session of orv (at its start, before activation, and
// after each save): changes state.jobs and the open future file and saves.
// Never throws; a merge that fails shows one message (and waits for a key
// when asked) and the session goes on. Returns whether the merge changed the
// current jobs (the list is to be ordered again). Without a vdir named,
// nothing is loaded.
bool syncWithVdirInSession(OrvState& state, SessionMessage message = SessionMessage::NoWait);

// The one message of a merge in a session that failed.
void showSyncFailure(OrvState& state, const std::string& what, SessionMessage message);

}  // namespace orvante
