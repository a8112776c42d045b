// Changes handed from a shell to the orv session open on the same data
// directory: the request folder ORVANTE.REQ, its files, and the record of the
// requests made, ORVREQS.DON.
//
// orv holds the data directory's reservation for its whole session, so a
// command that changes jobs (orv --add, orv --sync) cannot take it while orv
// is open in another terminal. Instead, finding that orv holds it
// (programHolding, data_dir.h), the command hands its change to the session:
//
//  1. The command writes the request, "<id>.req" in ORVANTE.REQ (a folder
//     of the data directory for its owner alone, mode 0700, made by the
//     first request): its command, the options given, the day and time it
//     was given and the settings it read. The file is written under a
//     working name, flushed and renamed into place, the folder flushed: a
//     request is there whole or not at all. <id> is unique and sorts in the
//     order the requests were made.
//  2. The session, whenever it waits for a key on its list or menu (every
//     500 ms while it waits, and before each key), takes each request by
//     renaming "<id>.req" to "<id>.taken". The rename is the one step that
//     decides who has a request: the command withdraws it (when the session
//     does not answer in time, or has gone) by removing "<id>.req", and only
//     one of the two calls can succeed.
//  3. The session makes the change in memory and saves it as one change of
//     the journal, which also replaces ORVREQS.DON, the record of the
//     requests made: with this one's id, its exit status and its answer
//     (what the command is to print). From the journal's flush on, the
//     change and its record are decided together.
//  4. The session writes its answer, "<id>.done" (under a working name,
//     flushed, renamed), then removes "<id>.taken".
//  5. The command, polling, reads "<id>.done", removes it, prints the answer
//     and ends with its status.
//
// Exactly once, whatever is stopped where: a start of any program of the
// suite, once it holds the reservation and has finished the journal
// (recoverRequests), settles each "<id>.taken" left: with "<id>.done" beside
// it the answer is final and the taken file goes; with its id in
// ORVREQS.DON the change was made, and the answer is written from the
// record; otherwise nothing of it was made, and it goes back to
// "<id>.req", to be taken by the next session or withdrawn by its command.
// A failure answer is only written when nothing of the change was made, so
// "<id>.done" always tells the truth. A command that finds the session gone
// takes the reservation, settles the folder so, and then either reads the
// answer or withdraws its request and makes the change itself, as without a
// session. The record keeps the ids whose taken file is still there, and the
// new one: a record no taken file needs is dropped at the next request.
//
// A merge (--sync) is not recorded: a merge made twice is a merge made once.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvante {

inline constexpr const char* kRequestFolderName = "ORVANTE.REQ";
inline constexpr const char* kRequestsMadeFileName = "ORVREQS.DON";

// The file name endings of the folder.
inline constexpr const char* kRequestSuffix = ".req";
inline constexpr const char* kTakenSuffix = ".taken";
inline constexpr const char* kAnswerSuffix = ".done";

// A change a command hands to the session.
struct Request {
  std::string command;  // the option that is the command, without "--": "add"
  std::string systemDate, systemTime, utcStamp;  // as the command had them
  // The options as given (name without "--", each value in order).
  std::map<std::string, std::vector<std::string>> options;
  // Settings the command read from its own environment ("vdir" ...).
  std::map<std::string, std::string> settings;
};

// What the command prints and ends with.
struct RequestAnswer {
  int status = 0;
  std::string out, err;
};

// The bytes of each file and back; nothing when they are not such a file
// (cut short, of another version, or damaged).
std::string requestBytes(const Request& request);
std::optional<Request> decodeRequest(std::string_view bytes);
std::string answerBytes(const RequestAnswer& answer);
std::optional<RequestAnswer> decodeAnswer(std::string_view bytes);

// ORVREQS.DON: the answers of the requests made, by id.
using RequestsMade = std::map<std::string, RequestAnswer>;
std::string requestsMadeBytes(const RequestsMade& made);
std::optional<RequestsMade> decodeRequestsMade(std::string_view bytes);
// The record as the data directory holds it; empty when there is none or it
// is damaged (a taken request is then given back, see above).
RequestsMade readRequestsMade(const std::string& prefix);
// The record for a change that makes request id with answer: the earlier
// entries whose taken file is still there, and this one.
RequestsMade requestsMadeWith(const std::string& prefix, const std::string& id,
                              const RequestAnswer& answer);

// ---- the command's side ----

// Writes the request into the folder (made when missing) and returns its
// id. Throws SaveError naming the file, FatalError when ORVANTE.REQ is no
// folder of this user's alone.
std::string submitRequest(const std::string& prefix, const Request& request);
// Removes the request not yet taken; false when the session has taken it.
bool withdrawRequest(const std::string& prefix, const std::string& id);
// The answer once it is there, read and removed.
std::optional<RequestAnswer> takeAnswer(const std::string& prefix, const std::string& id);

// ---- the session's side ----

// The ids of the requests waiting, oldest first; none when the folder is
// missing or not this user's alone.
std::vector<std::string> waitingRequests(const std::string& prefix);
// Takes the request (step 2); false when its command has withdrawn it.
bool claimRequest(const std::string& prefix, const std::string& id);
// The request taken; nothing when its file is damaged.
std::optional<Request> readTakenRequest(const std::string& prefix, const std::string& id);
// Writes the answer and removes the taken file (step 4). Throws SaveError.
void answerRequest(const std::string& prefix, const std::string& id, const RequestAnswer& answer);

// ---- every program, under the reservation ----

// Settles the taken requests a stop left (see above) and removes the
// working copies left in the folder. Run after the journal is finished.
// Throws FatalError naming the file it cannot settle.
void recoverRequests(const std::string& prefix);

}  // namespace orvante
