// The orv session's side of the changes a shell hands over while orv is
// open (the protocol: shared/store/requests.h; the command's side:
// orv/cli/session_handover.h). The session asks takeSessionRequests at
// every key wait where it holds no half-made change (the list and the menu,
// the help window, the future-jobs list and its menu); each request is made
// on the session's own state, saved through its journal together with the
// record that it was made, and answered.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "orv/orv_state.h"
#include "shared/command_line.h"
#include "shared/store/change_journal.h"

namespace orvante {

// What a command's change works with in the session.
struct SessionRun {
  OrvState& state;
  const ParsedOptions& options;
  const std::map<std::string, std::string>& settings;  // the command's own ("vdir")
  // The command's day, time and stamp; out and err take its answer.
  CommandContext& context;
  // Commits the change (see commitChange) with the jobs' identities as it
  // leaves them, together with the record that the request is made, with
  // what out and err hold now as its answer: the one commit of a request's
  // change, made after the answer is written. A change decided but not made
  // in full counts as made (the next start finishes it). Throws
  // ChangeNotMade when nothing of it was made.
  std::function<void(const ChangeSet&, const JobIds&)> commit;
  // The record of the request made, for a change that commits itself (an
  // undo): put in the same change of the journal, with what out and err
  // hold now as its answer; marks the request made once its change is.
  std::function<void(ChangeSet&)> recordInto;
  std::function<void()> noteMade;
};

// A command's change made in the session, as the command makes it without
// one: refusals thrown as UsageError or FatalError before anything changes
// (the session's state then as it was); returns the exit status.
using SessionCommand = int (*)(SessionRun& run);

// Takes every request waiting in the folder, makes it and answers it.
// Returns whether one was taken (the jobs may have changed). Never throws: a
// request that cannot be taken or answered stays for the next start to
// settle.
bool takeSessionRequests(OrvState& state);

// A key, at a wait where the session holds no half-made change: the
// requests that come while it is awaited are taken, and after each one
// taken, changed (when given) shows what it changed before the wait goes on.
Key readKeyTakingRequests(OrvState& state, const std::function<void()>& changed = {});

}  // namespace orvante
