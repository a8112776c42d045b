// The command's side of a change handed to the orv session open on the same
// data directory (the protocol: shared/store/requests.h; the session's side:
// orv/session_requests.h). A command that changes jobs runs its change
// through changeHereOrInSession: under the reservation, as without a
// session, or, while orv holds the directory, in that session.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "shared/command_line.h"

namespace orvante {

// Said after the answer of a change the session made.
inline constexpr const char* kHandedToSession =
    " (handed to the orv session open on this data set)";
// How long the command waits for the session to take its request.
inline constexpr int kSessionAnswerSeconds = 10;

// Runs here (the command's change under the reservation, which throws
// DirectoryInUse when another program holds it). When orv holds the
// directory, the change goes to its session instead: the request (the
// command's name, the options and the settings given) is written into the
// request folder and its answer printed, the session's exit status
// returned. When the session ends before it takes the request, the request
// is withdrawn and here runs after all. Throws DirectoryInUse naming the
// program to leave when orvhist, orvseq or orvfix holds the directory, and
// FatalError when the session does not take the request in time (nothing
// was changed then).
int changeHereOrInSession(CommandContext& context, const std::string& command,
                          const ParsedOptions& options,
                          const std::map<std::string, std::string>& settings,
                          const std::function<int()>& here);

}  // namespace orvante
