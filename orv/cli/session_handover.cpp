#include "orv/cli/session_handover.h"

#include <chrono>
#include <optional>
#include <thread>

#include "shared/store/data_dir.h"
#include "shared/store/data_set.h"
#include "shared/store/requests.h"

namespace orvante {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kPollInterval{50};
// A request the session has taken is answered as soon as its save is made:
// this much longer is waited for that answer.
constexpr std::chrono::seconds kTakenGrace{5};

// Where a request stands while the command waits.
struct Outcome {
  // Waiting: taken by the session, not answered yet; Withdrawn: the session
  // went before it took the request; NotTaken: withdrawn at the time limit.
  enum Kind { Answered, Waiting, Withdrawn, NotTaken } kind = Waiting;
  RequestAnswer answer;
};

Outcome answered(RequestAnswer answer) {
  return {Outcome::Answered, std::move(answer)};
}

const char* remedyFor(SuiteProgram program) {
  switch (program) {
    case SuiteProgram::Orvhist:
      return "orvhist, the history viewer, has it open: leave orvhist, and give the command again.";
    case SuiteProgram::Orvseq:
      return "orvseq, the function sequencer, has it open: leave orvseq (saving or not), and give "
             "the command again.";
    case SuiteProgram::Orvfix:
      return "orvfix has it open: answer or leave orvfix, and give the command again.";
    case SuiteProgram::Orv:
      break;
  }
  return "";
}

Request requestOf(const CommandContext& context, const std::string& command,
                  const ParsedOptions& options,
                  const std::map<std::string, std::string>& settings) {
  return Request{command,          context.systemDate, context.systemTime,
                 context.utcStamp, options.all(),      settings};
}

// The session has gone (or another program holds the directory now): the
// request withdrawn when it was not taken, or the answer when it was made;
// a request taken and not answered is settled under the reservation, as a
// start settles it, when no program holds the directory.
Outcome settleWithoutSession(const std::string& prefix, const std::string& id) {
  if (withdrawRequest(prefix, id)) return {Outcome::Withdrawn, {}};
  if (std::optional<RequestAnswer> answer = takeAnswer(prefix, id)) return answered(*answer);
  std::optional<DataDirLock> lock;
  try {
    lockAndRecover(prefix, lock);
  } catch (const DirectoryInUse&) {
    return {};  // a program has it again: it may yet take the request
  }
  lock.reset();
  if (std::optional<RequestAnswer> answer = takeAnswer(prefix, id)) return answered(*answer);
  if (withdrawRequest(prefix, id)) return {Outcome::Withdrawn, {}};
  return {};
}

// Polls until the answer comes, the session goes, or the time is up.
Outcome awaitAnswer(const std::string& prefix, const std::string& id) {
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(kSessionAnswerSeconds);
  for (;;) {
    if (std::optional<RequestAnswer> answer = takeAnswer(prefix, id)) return answered(*answer);
    if (programHolding(prefix) != SuiteProgram::Orv) {
      Outcome settled = settleWithoutSession(prefix, id);
      if (settled.kind != Outcome::Waiting) return settled;
    }
    bool late = Clock::now() >= deadline;
    if (late && withdrawRequest(prefix, id)) return {Outcome::NotTaken, {}};
    if (late && Clock::now() >= deadline + kTakenGrace) return {};
    std::this_thread::sleep_for(kPollInterval);
  }
}

int said(const RequestAnswer& answer, CommandContext& context) {
  context.out << answer.out;
  context.err << answer.err;
  if (answer.status == kExitOk) context.changedFiles = true;
  return answer.status;
}

FatalError notTaken(const DirectoryInUse& refusal) {
  return FatalError(std::string(refusal.what()) +
                    " orv is open on it, but did not take the change within " +
                    std::to_string(kSessionAnswerSeconds) +
                    " seconds: it takes changes from a shell while it waits for a command (its "
                    "list or menu, the help, the future jobs' list or menu), not in the middle of "
                    "a question, an entry or an edit, nor while it is stopped with Ctrl-Z. "
                    "Nothing was changed: finish or leave what is open in the orv session (or "
                    "leave orv), then give the command again.");
}

}  // namespace

int changeHereOrInSession(CommandContext& context, const std::string& command,
                          const ParsedOptions& options,
                          const std::map<std::string, std::string>& settings,
                          const std::function<int()>& here) {
  const std::string& prefix = context.dataPrefix;
  for (bool handedOnce = false;; handedOnce = true) {
    try {
      return here();
    } catch (const DirectoryInUse& refusal) {
      std::optional<SuiteProgram> holder = programHolding(prefix);
      if (!holder) throw;
      if (*holder != SuiteProgram::Orv) {
        throw DirectoryInUse(std::string(refusal.what()) + " " + remedyFor(*holder));
      }
      // A session gone and another come within one command: this one goes too.
      if (handedOnce) throw notTaken(refusal);
      std::string id = submitRequest(prefix, requestOf(context, command, options, settings));
      Outcome outcome = awaitAnswer(prefix, id);
      switch (outcome.kind) {
        case Outcome::Answered:
          return said(outcome.answer, context);
        case Outcome::Waiting:
          context.out << "The orv session open on this data set took the change but has not "
                         "answered: it is in the data set's request folder, made once by the "
                         "session or, at the latest, at the next start of orv.\n";
          context.changedFiles = true;
          return kExitOk;
        case Outcome::NotTaken:
          throw notTaken(refusal);
        case Outcome::Withdrawn:
          break;  // the session has gone: the change is made here after all
      }
    }
  }
}

}  // namespace orvante
