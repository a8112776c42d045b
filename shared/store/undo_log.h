// ORVUNDO.LOG, the undo log: for each of the last changes of the data files,
// whichever program made it, what the bytes it wrote held before it, so that
// orv --undo can take the changes back, the last first.
//
// Each change is kept as the stretches of each file it changed: their bytes
// before, the file's size before and after, and a fingerprint of their bytes
// after it. It is appended to the log (one write and one flush) before the
// change itself is made; upkeep that follows from a change (the future
// file's header brought up to date) is appended as a part of it. A change
// whose bytes are in no file (a run stopped before it was made, a save that
// failed) is told by its files holding the bytes from before it: it is
// dropped unseen.
//
// The current jobs, the future jobs, the history and the jobs' identities
// are kept; the sync state is not (an undo is a change the next merge sends
// out), nor is the history's mark of the archived functions, which tells of
// HISTARK.OVT and stays as it stands. The log keeps the last 20 changes, in
// at most a few MB: older ones are dropped.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/store/change_journal.h"

namespace orvante {

inline constexpr const char* kUndoLogFileName = "ORVUNDO.LOG";
// The label of a merge with the vdir; other changes are labelled "change".
inline constexpr const char* kMergeUndoLabel = "merge";
inline constexpr int kMostUndoChanges = 20;
// The changes kept may take this much of the log together; a change alone
// larger than it is not kept (nor, then, any before it).
inline constexpr std::int64_t kMostUndoBytes = std::int64_t{2} * 1024 * 1024;
// The log is cut down to what is kept once it holds twice as much, so that a
// change is mostly one append.
inline constexpr int kUndoTrimFactor = 2;
// The most the journal may write into the log (the marks of changes taken
// back), far past anything it holds.
inline constexpr std::int64_t kMostUndoLogFileBytes = std::int64_t{16} * 1024 * 1024;
// The log is the user's alone: it keeps what the files held.
inline constexpr mode_t kUndoLogMode = 0600;

// What the files the writes are for hold now (with any change the journal
// holds yet made in them), ready to be appended to the log: nothing for an
// undo, for writes that change nothing the log keeps, or when a file cannot
// be read (the change's own write to it then fails).
struct UndoPiece {
  UndoStep step = UndoStep::NewChange;
  std::string bytes;  // empty: nothing to keep
};
UndoPiece prepareUndoPiece(const std::string& prefix, const std::vector<FileWrite>& writes,
                           const UndoNote& note);
// The writes that keep the piece in the log as a part of the change it is
// for, made and flushed with the change's own writes: the piece where the
// changes kept end and the marks of the oldest ones it drops (the log is
// made, owner-only, by the first when there is none); none for an empty
// piece, or for upkeep with no change kept before it. The changes the
// journal holds yet are taken as made in the log. Nothing (nullopt) when the
// piece is to be kept by keepUndoPiece on its own: a log with bytes past the
// changes kept to cut off, one to be made anew without the oldest, a piece
// too large to keep, a log that cannot be read.
std::optional<std::vector<FileWrite>> undoPieceWrites(const std::string& prefix,
                                                      const UndoPiece& piece);
// Appends the piece to the log (nothing for upkeep with no change kept
// before it). Throws SaveError naming the log and the cause; the log is then
// as it was.
void keepUndoPiece(const std::string& prefix, const UndoPiece& piece);
// Both: for a write made outside the journal, before it (and after
// settleJournal).
void recordBeforeImages(const std::string& prefix, const std::vector<FileWrite>& writes,
                        const UndoNote& note = {});
// As recordBeforeImages for one write (in place, or a whole-file
// replacement) of the file at path, made outside the journal; a path that
// is not the data file the write names (a test's own file) is not kept.
void recordFileWrite(const std::string& path, FileWrite write, UndoStep step = UndoStep::NewChange);
// The file replaced whole (replaceFileAtomically), recorded first. before,
// when given, is what the file holds now, read by the caller with the
// reservation held and the directory recovered (no change of the journal
// pending): the file is then not read again for the log.
void replaceDataFileRecorded(const std::string& prefix, std::string_view fileName,
                             std::string_view bytes, const std::string* before = nullptr);

// The last change taken back: its label and, for each file it changed, the
// bytes the file holds again and the bytes it held (nullopt for a file that
// was not there).
struct TakenBack {
  std::string label;
  std::map<std::string, std::optional<std::string>> before, after;
  // Why the log could not be cut after it, when it could not (the change is
  // marked taken back in it all the same); empty when it was.
  std::string logNotCut;
};

// Takes the last change the log keeps back, as one change of the journal
// with its mark as taken back in the log; then it leaves the log. Nothing
// when none is kept. For a program that holds the reservation, with the
// directory recovered. Throws FatalError naming the file when a file it
// changed was changed since by something else, or was made by it (nothing is
// then written), and SaveError or ChangePending as commitChanges does.
//
// With alongside given, the writes it gives for the change taken back (the
// files before and after; logNotCut not yet known) go into the same change
// of the journal: a record of the undo made, decided with it.
using Alongside = std::function<ChangeSet(const TakenBack&)>;
std::optional<TakenBack> takeBackLastChange(const std::string& prefix,
                                            const Alongside& alongside = {});

// For tests: the labels of the changes the log keeps, the oldest first.
std::vector<std::string> keptChangeLabels(const std::string& prefix);

}  // namespace orvante
