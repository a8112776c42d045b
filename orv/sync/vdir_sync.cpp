#include "orv/sync/vdir_sync.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <set>
#include <string_view>

#include "orv/cli/session_handover.h"
#include "orv/exit_paths.h"
#include "orv/orv_tables.h"
#include "orv/sync/session_vdir.h"
#include "shared/held_signals.h"
#include "shared/settings/user_settings.h"
#include "shared/store/change_journal.h"
#include "shared/store/current_file.h"
#include "shared/store/data_dir.h"
#include "shared/store/data_set.h"
#include "shared/store/disk_calls.h"
#include "shared/store/recovery.h"
#include "shared/store/suite_files.h"
#include "shared/store/sync_pending.h"
#include "shared/store/undo_log.h"
#include "shared/store/unique_fd.h"
#include "shared/text/fingerprint.h"
#include "shared/text/shown_value.h"

namespace orvante {
namespace {

bool endsWith(std::string_view text, std::string_view end) {
  return text.size() > end.size() && text.substr(text.size() - end.size()) == end;
}

std::string vdirFile(const std::string& vdir, const std::string& name) {
  return vdir + "/" + name;
}

// The identities of the records after seen, as historyAfter reads them.
std::vector<std::string> historyIdsAfter(const JobIds& ids, int seen,
                                         const std::vector<HistoryRecord>& records) {
  std::vector<std::string> found;
  int first = std::max(seen, 1) + 1;
  for (std::size_t i = 0; i < records.size(); ++i) {
    found.push_back(historyIdOf(ids, first + static_cast<int>(i), records[i]));
  }
  return found;
}

std::vector<HistoryRecord> historyAfter(HistoryFile& history, int seen) {
  std::vector<HistoryRecord> records;
  int last = history.lastRecord();
  // A history replaced by a shorter one since: none of it is known as new.
  if (seen > last) return records;
  seen = std::max(seen, 1);
  if (seen >= last) return records;
  int count = last - seen;
  std::string block = history.readRecordBlock(seen + 1, count);
  for (int i = 0; i < count; ++i) {
    records.push_back(decodeHistoryRecord(std::string_view(block).substr(
        static_cast<std::size_t>(i) * kHistoryRecordSize, kHistoryRecordSize)));
  }
  return records;
}

// No item's bytes have this fingerprint in practice: it stands for a name
// that holds something other than a plain file.
constexpr std::uint64_t kNotAPlainFile = 0;

bool fileIsThere(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// A fingerprint of the bytes the file holds; nothing when it is not there.
// What is not a plain file (a link planted since) matches no fingerprint.
std::optional<std::uint64_t> fingerprintOfFile(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  if (!S_ISREG(st.st_mode)) return kNotAPlainFile;
  return fnv1a(readWholeFile(path, Links::NotFollowed));
}

// The plan's writes and removals in the vdir, each with what its item held
// when the merge read it.
std::vector<PendingItem> pendingItemsOf(const SyncPlan& plan, const std::string& vdir) {
  std::vector<PendingItem> pending;
  for (const ItemWrite& write : plan.itemWrites) {
    pending.push_back(
        {write.fileName, false, fingerprintOfFile(vdirFile(vdir, write.fileName)), write.text});
  }
  for (const std::string& name : plan.itemRemovals) {
    pending.push_back({name, true, fingerprintOfFile(vdirFile(vdir, name)), ""});
  }
  return pending;
}

// DTSTAMP of the items a session writes: now, in UTC.
std::string utcStampNow() {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  ::gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
  return text;
}

bool isFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The first bytes of the file, no more than most.
std::string readUpTo(int fd, std::size_t most, std::size_t expected, const std::string& path) {
  constexpr std::size_t kChunk = 16 * 1024;
  std::string text;
  text.reserve(std::min(expected, most));
  char chunk[kChunk];
  while (text.size() < most) {
    std::size_t want = std::min(kChunk, most - text.size());
    std::size_t got = readAllAt(fd, chunk, want, static_cast<off_t>(text.size()), path);
    text.append(chunk, got);
    if (got < want) break;
  }
  return text;
}

// An item left unread, named at the merge for why.
VdirItem unreadItem(const std::string& name, ItemType why) {
  VdirItem item;
  item.fileName = name;
  item.type = why;
  return item;
}

FileStamp stampOf(const struct stat& st) {
  return FileStamp{
      static_cast<std::uint64_t>(st.st_size), static_cast<std::int64_t>(st.st_mtim.tv_sec),
      static_cast<std::int64_t>(st.st_mtim.tv_nsec), static_cast<std::uint64_t>(st.st_ino)};
}

// A stamp is not trusted when the file's modification time is too close to
// the writing of the state that keeps it: a change made after the merge read
// the file, within the same tick of the clock, leaves the same stamp (so
// within the second the state was written in or the one before, in which
// the merge may have read it). Nor on a file system that keeps whole
// seconds: a change of the same size within one leaves the same stamp.
constexpr std::int64_t kRacySeconds = 1;

bool stampTrusted(const FileStamp& stamp, std::int64_t writtenSecond) {
  return stamp.nanoseconds != 0 && stamp.seconds < writtenSecond - kRacySeconds;
}

// The item the state says the file is, when the file is as the last merge
// read it; nothing when it is to be read. An open to-do no pair of the state
// names is read: it may come in.
std::optional<VdirItem> itemAsSeen(const SeenItem* seen, const struct stat& st,
                                   const SyncState& state,
                                   const std::set<std::string_view>& pairedUids) {
  if (!seen || !S_ISREG(st.st_mode) || stampOf(st) != seen->stamp) return std::nullopt;
  if (!stampTrusted(seen->stamp, state.writtenSecond)) return std::nullopt;
  VdirItem item = unreadItemOf(*seen);
  bool mayComeIn = item.type == ItemType::Todo && item.status == ItemStatus::Open &&
                   pairedUids.count(item.uid) == 0;
  if (mayComeIn) return std::nullopt;
  return item;
}

}  // namespace

UniqueFd openVdir(const std::string& vdir) {
  UniqueFd folder(::open(vdir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder) {
    throw FatalError(fileErrorText(vdir, "(the vdir of ORVANTE_VDIR) cannot be read", errno));
  }
  return folder;
}

bool isItemName(std::string_view name) {
  return name[0] != '.' && endsWith(name, kItemExtension);
}

bool isLeftNewCopy(std::string_view name) {
  std::size_t mark = name.rfind(kNewCopyMark);
  return mark != std::string_view::npos && endsWith(name.substr(0, mark), kItemExtension) &&
         isNewCopyOf(name, name.substr(0, mark));
}

std::optional<VdirItem> readItemFileAt(int folder, const std::string& vdir,
                                       const std::string& name) {
  std::string path = vdirFile(vdir, name);
  UniqueFd fd(::openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (!fd && errno == ENOENT) return std::nullopt;
  if (!fd && errno == ELOOP) return unreadItem(name, ItemType::NotPlainFile);
  if (!fd) throw FatalError(fileErrorText(path, "cannot open", errno));
  struct stat st {};
  std::string text;
  if (::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) &&
      static_cast<std::size_t>(st.st_size) <= kMostItemBytes) {
    text = readUpTo(fd.get(), kMostItemBytes + 1, static_cast<std::size_t>(st.st_size), path);
  }
  fd.reset();
  if (!S_ISREG(st.st_mode)) return std::nullopt;
  // Also one grown past the cap since its size was taken.
  if (static_cast<std::size_t>(st.st_size) > kMostItemBytes || text.size() > kMostItemBytes) {
    return unreadItem(name, ItemType::TooBig);
  }
  VdirItem item = readVdirItem(name, text);
  item.stamp = stampOf(st);
  return item;
}

std::vector<std::string> vdirItemNames(const std::string& vdir) {
  DIR* folder = ::opendir(vdir.c_str());
  if (!folder) {
    throw FatalError(fileErrorText(vdir, "(the vdir of ORVANTE_VDIR) cannot be read", errno));
  }
  std::vector<std::string> names;
  errno = 0;
  while (dirent* entry = ::readdir(folder)) {
    std::string name = entry->d_name;
    if (isItemName(name)) names.push_back(name);
    if (isLeftNewCopy(name)) disk::unlink(vdirFile(vdir, name));
  }
  int err = errno;
  ::closedir(folder);
  if (err != 0) throw FatalError(fileErrorText(vdir, "cannot be read", err));
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<VdirItem> readVdirItems(const std::string& vdir,
                                    const std::vector<std::string>& names) {
  UniqueFd folder = openVdir(vdir);
  std::vector<VdirItem> items;
  items.reserve(names.size());
  for (const std::string& name : names) {
    std::optional<VdirItem> item = readItemFileAt(folder.get(), vdir, name);
    if (item) items.push_back(std::move(*item));
  }
  return items;
}

std::vector<VdirItem> readVdir(const std::string& vdir) {
  return readVdirItems(vdir, vdirItemNames(vdir));
}

VdirReading readVdirListing(const std::vector<std::string>& names, const SyncState& state,
                            std::int64_t now, const VdirLookups& lookups) {
  // The items the state keeps, by name as the listing is sorted (they are
  // kept in its order): the two are walked side by side.
  std::vector<const SeenItem*> seenByName;
  seenByName.reserve(state.items.size());
  for (const SeenItem& seen : state.items) seenByName.push_back(&seen);
  auto byName = [](const SeenItem* a, const SeenItem* b) { return a->fileName < b->fileName; };
  if (!std::is_sorted(seenByName.begin(), seenByName.end(), byName)) {
    std::sort(seenByName.begin(), seenByName.end(), byName);
  }
  auto nextSeen = seenByName.begin();
  std::set<std::string_view> pairedUids;
  for (const SyncPair& pair : state.pairs) pairedUids.insert(pair.uid);
  VdirReading reading;
  reading.items.reserve(names.size());
  for (std::size_t at = 0; at < names.size(); ++at) {
    const std::string& name = names[at];
    while (nextSeen != seenByName.end() && (*nextSeen)->fileName < name) ++nextSeen;
    const SeenItem* seen =
        nextSeen != seenByName.end() && (*nextSeen)->fileName == name ? *nextSeen : nullptr;
    struct stat st {};
    if (seen && lookups.stat(at, st)) {
      if (std::optional<VdirItem> item = itemAsSeen(seen, st, state, pairedUids)) {
        reading.items.push_back(std::move(*item));
        continue;
      }
      // Read again only for being too new then: once the state is written
      // again its stamp is trusted.
      if (stampOf(st) == seen->stamp && !stampTrusted(seen->stamp, state.writtenSecond) &&
          stampTrusted(seen->stamp, now)) {
        reading.stampsToRenew = true;
      }
    }
    std::optional<VdirItem> item = lookups.read(name);
    if (item) reading.items.push_back(std::move(*item));
  }
  return reading;
}

VdirReading readVdirSince(const std::string& vdir, const SyncState& state, std::int64_t now) {
  std::vector<std::string> names = vdirItemNames(vdir);
  UniqueFd folder = openVdir(vdir);
  VdirLookups lookups{
      [&](std::size_t at, struct stat& st) {
        return ::fstatat(folder.get(), names[at].c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
      },
      [&](const std::string& name) { return readItemFileAt(folder.get(), vdir, name); }};
  return readVdirListing(names, state, now, lookups);
}

std::optional<VdirItem> readUnreadItem(const std::string& vdir, const VdirItem& unread) {
  UniqueFd folder = openVdir(vdir);
  std::optional<VdirItem> item = readItemFileAt(folder.get(), vdir, unread.fileName);
  if (item && (item->type != unread.type || item->uid != unread.uid)) {
    throw FatalError(vdirFile(vdir, unread.fileName) +
                     " was changed while the merge read the vdir. Nothing was written; sync "
                     "again.");
  }
  return item;
}

SyncInput syncInputWith(const std::string& vdir, const std::string& prefix, CurrentJobs jobs,
                        FutureFile& future, const JobIds& ids, const Today& today,
                        const std::string& utcStamp, const SyncSources& sources) {
  SyncInput input;
  input.vdir = vdir;
  input.historyLast = 1;  // no record yet
  input.jobs = std::move(jobs);
  input.today = today;
  input.utcStamp = utcStamp;
  input.future.resize(static_cast<std::size_t>(future.lastRecord()) + 1);
  for (int n = kFirstFutureJobRecord; n <= future.lastRecord(); ++n) {
    FutureJobRecord& record = input.future[static_cast<std::size_t>(n)];
    record = future.readRecord(n);
    record.id = futureIdOf(ids, n, record);
  }
  std::string statePath = dataPath(prefix, kSyncStateFileName);
  input.state = sources.state();
  std::string historyPath = dataPath(prefix, kHistoryFileName);
  if (isFile(historyPath)) {
    HistoryFile history = HistoryFile::openForViewing(historyPath);
    input.historyLast = std::max(history.lastRecord(), 1);
    input.newHistory = historyAfter(history, input.state.historySeen);
    input.newHistoryIds = historyIdsAfter(ids, input.state.historySeen, input.newHistory);
  }
  VdirReading reading = sources.items(input.state);
  input.items = std::move(reading.items);
  input.stampsToRenew = reading.stampsToRenew;
  input.readWhole = [vdir](const VdirItem& item) { return readUnreadItem(vdir, item); };
  if (input.items.empty() && !input.state.pairs.empty()) {
    throw FatalError(shownValue(vdir) + " holds no items, yet " +
                     std::to_string(input.state.pairs.size()) + " jobs were synced with it (" +
                     shownValue(statePath) +
                     "). Nothing was deleted and nothing written. If the collection was emptied "
                     "on purpose, remove " +
                     shownValue(statePath) + " and sync again to send every job out.");
  }
  return input;
}

SyncInput readSyncInput(const std::string& vdir, const std::string& prefix, CurrentJobs jobs,
                        FutureFile& future, const JobIds& ids, const Today& today,
                        const std::string& utcStamp) {
  SyncSources sources{
      [&] { return readSyncState(dataPath(prefix, kSyncStateFileName)); },
      [&](const SyncState& state) { return readVdirSince(vdir, state, std::time(nullptr)); }};
  return syncInputWith(vdir, prefix, std::move(jobs), future, ids, today, utcStamp, sources);
}

// The order of the writes loses no job should the run stop between two of
// them (at worst a job is there twice): a job's new record is written before
// its old one goes, and a completion reaches the history before its job
// leaves the job files. The future file is brought up to date (which may
// renumber its records) only after every record is written.
void applySyncPlan(SyncPlan plan, const std::string& vdir, SyncTargets& targets) {
  FutureFile& future = targets.future;
  ChangeSet change;
  JobIds ids = targets.ids;  // as the change leaves them
  std::vector<std::pair<int, FutureFile::Counted>> written;
  for (int n : plan.changedRecords) {
    const FutureJobRecord& record = plan.future[static_cast<std::size_t>(n)];
    FutureFile::Counted counted =
        record.isDeleted() ? FutureFile::Counted::Deletion : FutureFile::Counted::NoDeletion;
    future.prepareWrite(n, record, change);
    noteFutureId(ids, n, plan.future[static_cast<std::size_t>(n)]);
    written.emplace_back(n, counted);
  }
  int next = future.lastRecord();
  for (FutureJobRecord& record : plan.appended) {
    if (++next > kMaxFutureRecords) {
      throw FatalError(shownValue(future.path()) + ": the future-jobs file is full; a job from " +
                       shownValue(vdir) + " was not brought in");
    }
    future.prepareWrite(next, record, change);
    noteFutureId(ids, next, record);
    written.emplace_back(next, FutureFile::Counted::NoDeletion);
  }
  if (!plan.historyAppends.empty()) {
    HistoryFile& history = targets.history();
    for (std::size_t i = 0; i < plan.historyAppends.size(); ++i) {
      const HistoryRecord& record = plan.historyAppends[i];
      noteHistoryId(ids, history.lastRecord() + 1 + static_cast<int>(i), record, record.id);
    }
    if (!history.prepareAppend(plan.historyAppends, change)) {
      throw FatalError(shownValue(history.path()) + ": the history is full; a completion from " +
                       shownValue(vdir) + " was not recorded");
    }
  }
  if (plan.jobsChanged) change.replaceWhole(kCurrentFileName, targets.currentBytes(plan.jobs));
  // A live job's identity: its item's UID, or a new one for a job that
  // never had one.
  if (plan.jobsChanged || plan.idsChanged) noteCurrentIds(ids, plan.jobs);
  if (ids != targets.ids) change.replaceWhole(kJobIdsFileName, jobIdsBytes(ids));
  // The state and the vdir's writes are decided with the data files: the
  // merge happens whole or not at all.
  const std::string statePath = dataPath(targets.prefix, kSyncStateFileName);
  if (plan.stateChanged) {
    keepSyncStateOwnerOnly(statePath);
    change.replaceWhole(kSyncStateFileName, syncStateBytes(plan.state));
  }
  std::vector<PendingItem> pending = pendingItemsOf(plan, vdir);
  if (!pending.empty()) change.replaceWhole(kSyncPendingFileName, pendingItemsBytes(pending));
  change.setUndoNote(UndoNote{UndoStep::NewChange, kMergeUndoLabel});
  try {
    commitChanges(targets.prefix, change);
  } catch (const ChangePending&) {
    targets.ids = ids;  // decided: the next start makes it
    throw;
  }
  targets.ids = ids;
  for (const auto& [n, counted] : written) future.noteWritten(n, counted);
  if (plan.jobsChanged || plan.idsChanged) targets.currentSaved(plan.jobs);
  if (plan.stateChanged) keepSyncStateOwnerOnly(statePath);
  try {
    finishPendingItems(targets.prefix, vdir);
  } catch (const FatalError& error) {
    throw ItemsNotYetWritten(std::string("the vdir could not be written: ") + error.what() +
                             "; it is brought up to date at the next sync");
  }
  if (future.futureChanged()) maintainFutureFile(future, &targets.ids);
}

int finishPendingItems(const std::string& prefix, const std::string& vdir) {
  const std::string path = dataPath(prefix, kSyncPendingFileName);
  if (!fileIsThere(path)) return 0;
  std::optional<std::vector<PendingItem>> items = decodePendingItems(readWholeFile(path));
  if (!items) {
    throw FatalError(path +
                     " is damaged: it is not the list of vdir writes a merge left. Remove it and "
                     "sync again; the vdir's items are then taken as they stand.");
  }
  int made = 0;
  for (const PendingItem& item : *items) {
    const std::string target = vdirFile(vdir, item.fileName);
    std::optional<std::uint64_t> now = fingerprintOfFile(target);
    if (item.removal) {
      if (!now || now != item.before || *now == kNotAPlainFile) continue;  // gone, or changed
      removeFileDurably(target);
    } else {
      if (now && *now == fnv1a(item.bytes)) continue;             // written before the stop
      if (now != item.before || now == kNotAPlainFile) continue;  // changed since
      replacePlainFileAtomically(target, item.bytes);
    }
    ++made;
  }
  removeFileDurably(path);
  return made;
}

std::string syncSummary(const SyncPlan& plan, const std::string& vdir) {
  const SyncCounts& c = plan.counts;
  if (plan.report.empty()) return "Synced with " + shownValue(vdir) + ": nothing to change.";
  return "Synced with " + shownValue(vdir) + ": " + std::to_string(c.broughtIn) + " brought in, " +
         std::to_string(c.sentOut) + " sent out, " + std::to_string(c.completed) + " completed, " +
         std::to_string(c.deleted) + " deleted, " + std::to_string(c.conflicts) + " conflicts, " +
         std::to_string(c.notBroughtIn) + " not brought in.";
}

namespace {
// The setting a merge handed to the session carries: the vdir the command
// was given.
constexpr const char* kVdirSettingName = "vdir";
int syncHere(const std::string& vdir, const Today& today, CommandContext& context);
}  // namespace

int mergeFromCommandLine(const ParsedOptions& options, CommandContext& context) {
  std::optional<std::string> vdir = vdirSetting(processEnvironment());
  if (!vdir) {
    throw FatalError(std::string(kVdirVariable) +
                     " is not set: name the vdir (the folder of .ics files vdirsyncer keeps) to "
                     "sync with. Nothing was written.");
  }
  Today today = todayForChange(context, "Nothing was written.");
  const std::string& prefix = context.dataPrefix;
  requireDataSet(prefix, DataSetNeed::CurrentAndFutureJobs);
  // While orv is open on the directory, its session merges instead.
  return changeHereOrInSession(context, "sync", options, {{kVdirSettingName, *vdir}},
                               [&] { return syncHere(*vdir, today, context); });
}

namespace {

int syncHere(const std::string& vdir, const Today& today, CommandContext& context) {
  const std::string& prefix = context.dataPrefix;
  std::optional<DataDirLock> lock;
  DataSetForChange set = openDataSetForChange(prefix, lock);
  FutureFile& future = *set.future;
  // A TERM or a hang-up waits until the merge is made whole (or not at all).
  HeldSignals held;
  finishPendingItems(prefix, vdir);
  SyncInput input =
      readSyncInput(vdir, prefix, std::move(set.jobs), future, set.ids, today, context.utcStamp);
  input.carried = true;
  SyncPlan plan = planSync(input);
  std::optional<HistoryFile> history;
  SyncTargets targets{
      prefix,
      future,
      [&]() -> HistoryFile& {
        if (!history) {
          history.emplace(HistoryFile::OpenHistory(dataPath(prefix, kHistoryFileName)));
        }
        return *history;
      },
      [&](const CurrentJobs& changed) {
        return currentFileBytes(changed, context.systemDate, context.systemTime);
      },
      [](const CurrentJobs&) {},
      set.ids};
  std::string itemsLeft;
  try {
    applySyncPlan(plan, vdir, targets);
  } catch (const ItemsNotYetWritten& error) {
    itemsLeft = error.what();  // decided: said after what the merge did
  }
  if (plan.changesDataFiles() || !plan.itemWrites.empty() || !plan.itemRemovals.empty()) {
    context.changedFiles = true;
  }
  for (const std::string& text : plan.report) context.out << text << '\n';
  context.out << syncSummary(plan, vdir) << '\n';
  if (!itemsLeft.empty()) context.err << "orv: " << itemsLeft << '\n';
  return kExitOk;
}

// The merge of the session's jobs with vdir; changed is set once the merge
// has changed the current jobs. Throws as applySyncPlan does.
SyncPlan mergeSessionJobs(OrvState& state, const std::string& vdir, const std::string& utcStamp,
                          bool& changed) {
  Console& console = state.console;
  // The merge reads the files: anything still in memory goes first.
  saveCurrentJobsNow(state);
  finishPendingItems(state.dataPrefix, vdir);
  if (!state.sessionVdir) state.sessionVdir = std::make_shared<SessionVdir>();
  SessionVdir& memory = *state.sessionVdir;
  const std::string statePath = state.path(kSyncStateFileName);
  SyncSources sources{[&] { return takeSyncState(memory, statePath); },
                      [&](const SyncState& seen) {
                        return readVdirInSession(memory, vdir, seen, std::time(nullptr));
                      }};
  SyncInput input = syncInputWith(vdir, state.dataPrefix, state.jobs, *state.future, state.ids,
                                  state.today, utcStamp, sources);
  SyncPlan plan = planSync(input);
  SyncTargets targets{
      state.dataPrefix,
      *state.future,
      [&]() -> HistoryFile& {
        if (!state.history) {
          state.history.emplace(HistoryFile::OpenHistory(state.path(kHistoryFileName)));
        }
        return *state.history;
      },
      [&](const CurrentJobs& jobs) {
        return currentFileBytes(jobs, console.systemDate(), console.systemTime());
      },
      [&](const CurrentJobs& jobs) {
        state.jobs = jobs;
        state.jobs.unsavedChanges = false;
        state.currentJobsSaved = true;
        state.futureList.loaded = false;
        changed = true;
      },
      state.ids};
  applySyncPlan(plan, vdir, targets);
  keepSyncState(memory, plan.stateChanged ? plan.state : std::move(input.state), statePath,
                plan.stateChanged);
  takeInOwnWrites(memory);
  return plan;
}

}  // namespace

bool mergeInSession(OrvState& state, SessionMessage message) {
  Console& console = state.console;
  std::optional<std::string> vdir =
      vdirSetting([&](const std::string& name) { return console.lookupEnvironment(name); });
  if (!vdir || !state.future) return false;
  bool changed = false;
  try {
    mergeSessionJobs(state, *vdir, utcStampNow(), changed);
  } catch (const std::exception& error) {
    showSyncFailure(state, error.what(), message);
  }
  return changed;
}

int syncInSession(SessionRun& run) {
  auto vdir = run.settings.find(kVdirSettingName);
  if (vdir == run.settings.end() || !run.state.future) {
    throw FatalError("the request names no vdir to sync with. Nothing was written.");
  }
  CommandContext& context = run.context;
  bool changed = false;
  std::string itemsLeft;
  SyncPlan plan;
  try {
    plan = mergeSessionJobs(run.state, vdir->second, context.utcStamp, changed);
  } catch (const ItemsNotYetWritten& error) {
    itemsLeft = error.what();  // decided: said after what the merge did
  }
  for (const std::string& text : plan.report) context.out << text << '\n';
  context.out << syncSummary(plan, vdir->second) << kHandedToSession << '\n';
  if (!itemsLeft.empty()) context.err << "orv: " << itemsLeft << '\n';
  return kExitOk;
}

}  // namespace orvante
