#include "orv/session_requests.h"

#include <optional>
#include <sstream>
#include <string_view>

#include "orv/cli/quick_capture.h"
#include "orv/cli/shell_commands.h"
#include "orv/cli/undo_command.h"
#include "orv/job_changes.h"
#include "orv/sync_module.h"
#include "shared/store/requests.h"

namespace orvante {
namespace {

struct SessionCommandEntry {
  const char* name;  // the command's option, without "--"
  SessionCommand run;
};

// The commands a shell may hand to the session.
constexpr SessionCommandEntry kSessionCommands[] = {
    {"add", addJobInSession},          {"done", doneJobsInSession},
    {"delete", deleteJobsInSession},   {"edit", editJobInSession},
    {"defer", deferJobInSession},      {"new-function", newFunctionInSession},
    {"undo", undoInSession},           {"sync", syncHandedToSession},
    {"import", importHandedToSession},
};

SessionCommand sessionCommandNamed(std::string_view name) {
  for (const SessionCommandEntry& entry : kSessionCommands) {
    if (name == entry.name) return entry.run;
  }
  return nullptr;
}

RequestAnswer refusal(int status, const std::string& message) {
  return RequestAnswer{status, "", "orv: " + message + "\n"};
}

ParsedOptions optionsOf(const Request& request) {
  ParsedOptions options;
  for (const auto& [name, values] : request.options) {
    for (const std::string& value : values) options.add(name, value);
  }
  return options;
}

// Makes the request; its answer. Whatever is thrown before the commit
// leaves nothing made; once made, the answer is the one recorded with it.
RequestAnswer makeRequest(OrvState& state, const std::string& id, const Request& request) {
  SessionCommand command = sessionCommandNamed(request.command);
  if (command == nullptr) {
    return refusal(kExitFailure, "the orv session open on this data set does not take --" +
                                     request.command +
                                     " from a shell: leave it, and give the command again");
  }
  std::ostringstream out, err;
  CommandContext context{
      state.dataPrefix, request.systemDate, request.systemTime, request.utcStamp, out, err};
  ParsedOptions options = optionsOf(request);
  std::optional<RequestAnswer> made;
  auto answerNow = [&] { return RequestAnswer{kExitOk, out.str(), err.str()}; };
  auto recordInto = [&](ChangeSet& change) {
    change.replaceWhole(kRequestsMadeFileName,
                        requestsMadeBytes(requestsMadeWith(state.dataPrefix, id, answerNow())));
  };
  SessionRun run{state,
                 options,
                 request.settings,
                 context,
                 [&](const ChangeSet& change, const JobIds& next) {
                   ChangeSet whole = change;
                   recordInto(whole);
                   const RequestAnswer answer = answerNow();
                   try {
                     commitChange(state, whole, next);
                   } catch (const ChangePending&) {
                     // decided: the next start makes it
                   }
                   made = answer;
                 },
                 recordInto,
                 [&] { made = answerNow(); }};
  try {
    int status = command(run);
    return made ? *made : RequestAnswer{status, out.str(), err.str()};
  } catch (const UsageError& error) {
    if (made) return *made;
    return refusal(kExitUsage, std::string(error.what()) + " (see orv --help)");
  } catch (const std::exception& error) {
    if (made) return *made;
    return refusal(kExitFailure, error.what());
  }
}

// One request: taken, made and answered; false when its command withdrew it
// first.
bool takeRequest(OrvState& state, const std::string& id) {
  const std::string& prefix = state.dataPrefix;
  if (!claimRequest(prefix, id)) return false;
  std::optional<Request> request = readTakenRequest(prefix, id);
  RequestAnswer answer = request ? makeRequest(state, id, *request)
                                 : refusal(kExitFailure,
                                           "the request reached the orv session damaged; nothing "
                                           "was changed");
  answerRequest(prefix, id, answer);
  return true;
}

}  // namespace

bool takeSessionRequests(OrvState& state) {
  bool taken = false;
  try {
    for (const std::string& id : waitingRequests(state.dataPrefix)) {
      taken = takeRequest(state, id) || taken;
    }
  } catch (const std::exception&) {
    // A disk that refuses the folder's files: what was taken and not
    // answered is settled at the next start, the rest waits there. The
    // screen is drawn again all the same.
    return true;
  }
  return taken;
}

Key readKeyTakingRequests(OrvState& state, const std::function<void()>& changed) {
  for (;;) {
    std::optional<Key> key =
        state.console.readKeyUnless([&] { return takeSessionRequests(state); });
    if (key) return *key;
    if (changed) changed();
  }
}

}  // namespace orvante
