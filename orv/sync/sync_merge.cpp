#include "orv/sync/sync_merge.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "orv/cli/calendar_export.h"
#include "orv/cli/future_jobs_reading.h"
#include "orv/future_list.h"
#include "orv/orv_tables.h"
#include "orv/sync/incoming_job.h"
#include "shared/dates/calendar_dates.h"
#include "shared/text/fingerprint.h"
#include "shared/text/text_export.h"

namespace orvante {
namespace {

constexpr const char* kUidPrefix = "orvante-";
constexpr int kFirstRecurringKind = 2;

// "One-time" as it stands within a sentence.
std::string lowered(std::string text) {
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') {
    text[0] = static_cast<char>(text[0] - 'A' + 'a');
  }
  return text;
}

// "a weekly", "a one-time", "an annual": "an" before the kinds' names that
// start with a vowel sound.
std::string withArticle(const std::string& word) {
  bool vowel = !word.empty() && std::string_view("aei").find(word[0]) != std::string_view::npos;
  return (vowel ? "an " : "a ") + word;
}

std::string quoted(std::string_view cp437) {
  return "\"" + textFromCodePage437(cp437) + "\"";
}

// ---- jobs as compared ---------------------------------------------------

std::string functionNameOf(const CurrentJobs& jobs, int slot) {
  if (slot < 1 || slot > kStoredFunctions || jobs.isFunctionFree(slot)) return "";
  return std::string(trimRight(jobs.functionName(slot)));
}

SyncedJob contentOf(const CurrentJobs& jobs, const JobRecord& record) {
  return SyncedJob{JobKind::Current,
                   record.priority,
                   functionNameOf(jobs, record.functionSlot),
                   record.enteredDate,
                   std::string(trimRight(record.description)),
                   kNoDateText,
                   0};
}

SyncedJob contentOf(const CurrentJobs& jobs, const FutureJobRecord& record) {
  return SyncedJob{JobKind::Future,
                   0,
                   functionNameOf(jobs, record.functionSlot),
                   record.enteredDate,
                   std::string(trimRight(record.description)),
                   record.effectiveDate,
                   isRecurringKind(record.recurrence) ? record.recurrence : kOneTime};
}

// Entry dates compared as days: "07-01-87" and " 7- 1-87" are one.
bool sameDay(const DateText& a, const DateText& b) {
  return dateKeyOf(a) == dateKeyOf(b);
}

// The same job as the files hold it: entry dates as days, a future job's
// date as the day it comes due.
bool sameContent(const SyncedJob& a, const SyncedJob& b) {
  return a.kind == b.kind && a.priority == b.priority && a.function == b.function &&
         a.description == b.description && sameDay(a.entered, b.entered) &&
         (a.kind == JobKind::Current ||
          (dayDue(a.effective) == dayDue(b.effective) && a.recurrence == b.recurrence));
}

bool sameKey(const SyncedJob& a, const SyncedJob& b) {
  return sameDay(a.entered, b.entered) && a.description == b.description &&
         a.function == b.function;
}

std::string isoOf(const DateText& text) {
  std::optional<CalendarDate> day = dayDue(text);
  return day ? isoDate(*day) : text;
}

// ---- a job changed on both sides ------------------------------------------

// The parts of a job that one side or the other changes: a merge of a job
// changed on both sides takes each part from the side that changed it.
enum class JobPart { Dates, Priority, Description, Function };
constexpr JobPart kJobParts[] = {JobPart::Dates, JobPart::Priority, JobPart::Description,
                                 JobPart::Function};

// Whether a part is the same in two versions of a job: a priority only
// between two current ones (a future job has none), dates as the days they
// come due.
bool samePart(JobPart part, const SyncedJob& a, const SyncedJob& b) {
  switch (part) {
    case JobPart::Dates:
      return a.kind == b.kind &&
             (a.kind == JobKind::Current ||
              (dayDue(a.effective) == dayDue(b.effective) && a.recurrence == b.recurrence));
    case JobPart::Priority:
      return a.kind != JobKind::Current || b.kind != JobKind::Current || a.priority == b.priority;
    case JobPart::Description:
      return a.description == b.description;
    case JobPart::Function:
      return a.function == b.function;
  }
  return true;
}

void copyPart(JobPart part, const SyncedJob& from, SyncedJob& to) {
  switch (part) {
    case JobPart::Dates:
      if (to.kind != from.kind) to.priority = from.priority;
      to.kind = from.kind;
      to.effective = from.effective;
      to.recurrence = from.recurrence;
      break;
    case JobPart::Priority:
      if (to.kind == JobKind::Current && from.kind == JobKind::Current) to.priority = from.priority;
      break;
    case JobPart::Description:
      to.description = from.description;
      break;
    case JobPart::Function:
      to.function = from.function;
      break;
  }
}

// Whether a side's change of a part holds in the merged job (a priority
// changed here holds only in a current job).
bool changeHolds(JobPart part, const SyncedJob& side, const SyncedJob& merged) {
  return samePart(part, side, merged) &&
         (part != JobPart::Priority || side.kind != JobKind::Current ||
          merged.kind == JobKind::Current);
}

// The job with what each side changed since base, when no part was changed
// on both sides to different values; none when one was.
std::optional<SyncedJob> mergedJob(const SyncedJob& base, const SyncedJob& here,
                                   const SyncedJob& there) {
  SyncedJob merged = here;
  for (JobPart part : kJobParts) {
    if (!samePart(part, base, there) && samePart(part, base, here)) copyPart(part, there, merged);
  }
  for (JobPart part : kJobParts) {
    if (!samePart(part, base, here) && !changeHolds(part, here, merged)) return std::nullopt;
    if (!samePart(part, base, there) && !changeHolds(part, there, merged)) return std::nullopt;
  }
  return merged;
}

// ---- a job changed here, over its item ------------------------------------

// Whether the item's rule, from the job's day, is exactly the job's kind on
// its own day (no rule for a one-time job).
bool ruleHolds(const VdirItem& item, const SyncedJob& job, const CalendarDate& due) {
  if (item.rule.empty() || !isRecurringKind(job.recurrence)) {
    return item.rule.empty() == !isRecurringKind(job.recurrence);
  }
  RuleReading reading = readRule(item.rule, due);
  return reading.kind == job.recurrence &&
         std::max(reading.monthEnd, due.day) == parseDateText(job.effective).day;
}

// The dates of a job whose kind, date or recurrence changed here: a future
// job's day, keeping the time and zone DUE has, and orv's rule where the
// item's own no longer is the job's; a job made current here keeps the day
// it came due (and loses one not yet come, and a rule).
void changeDates(const VdirItem& item, const SyncedJob& job, const Today& today,
                 ItemChange& change) {
  if (job.kind == JobKind::Current) {
    if (item.due && *item.due > calendarDateOf(today)) change.noDates = true;
    if (!item.rule.empty()) change.rule = "";
    return;
  }
  std::optional<CalendarDate> due = dayDue(job.effective);
  if (!due) return;
  if (item.due != due) change.due = due;
  if (ruleHolds(item, job, *due)) return;
  FutureJobRecord record{job.effective, 0, job.entered, job.description, job.recurrence};
  std::optional<CalendarSchedule> schedule = calendarSchedule(record);
  change.rule = schedule ? schedule->rule : "";
}

// What a job changed here since was (the job as its item last held it)
// makes of the item: only the fields the job changed, where the item does
// not hold them as the job has them already (a summary coming in cut or
// with "?" is kept while the description is the one it came in as).
ItemChange changeOf(const VdirItem& item, const SyncedJob& was, const SyncedJob& job,
                    const Today& today) {
  ItemChange change;
  if (job.description != was.description &&
      job.description != fittedText(item.summary, kDescriptionLength).text) {
    change.summary = textFromCodePage437(job.description);
  }
  if (job.function != was.function &&
      job.function != fittedText(item.category, kFunctionNameLength).text) {
    change.category = textFromCodePage437(job.function);
  }
  if (job.kind == JobKind::Current && job.priority != was.priority &&
      job.priority != priorityOfItem(item.priority)) {
    change.priority = itemPriorityOf(job.priority);
  }
  if (job.kind != was.kind || job.effective != was.effective || job.recurrence != was.recurrence) {
    changeDates(item, job, today, change);
  }
  change.reopened = item.status != ItemStatus::Open;
  return change;
}

// ---- the merge --------------------------------------------------------------

struct LiveJob {
  JobKind kind;
  int index;  // slot of a current job, record number of a future one
  SyncedJob content;
  std::string id;  // the job's identity, which is its item's UID once it has one
  bool paired = false;
};

class Merge {
 public:
  explicit Merge(const SyncInput& input) : in_(input) {
    plan_.jobs = input.jobs;
    plan_.future = input.future;
    plan_.state.found = true;
    plan_.state.historySeen = input.historyLast;
    collectJobs();
    const std::size_t names = input.items.size() + input.state.pairs.size();
    usedNames_.reserve(names);
    usedUids_.reserve(names);
    itemsByUid_.reserve(input.items.size());
    pairUids_.reserve(input.state.pairs.size());
    for (std::size_t i = 0; i < input.items.size(); ++i) {
      const VdirItem& item = input.items[i];
      usedNames_.insert(item.fileName);
      if (item.type == ItemType::TooBig || item.type == ItemType::NotPlainFile) {
        unreadNames_.insert(item.fileName);
      }
      if (item.type == ItemType::Todo) {
        usedUids_.insert(item.uid);
        itemsByUid_.emplace(item.uid, i);
      }
    }
    for (const SyncPair& pair : input.state.pairs) {
      usedUids_.insert(pair.uid);
      pairUids_.insert(pair.uid);
      usedNames_.insert(pair.fileName);
    }
    historyUsed_.assign(input.newHistory.size(), false);
    liveCurrent_ = 0;
    for (int slot = 1; slot <= plan_.jobs.count; ++slot) {
      if (plan_.jobs.job(slot).active == kActiveJob) ++liveCurrent_;
    }
    futureLast_ = static_cast<int>(input.future.size()) - 1;
    if (futureLast_ < 1) futureLast_ = 1;
  }

  SyncPlan run() {
    pairedJob_ = pairJobs();
    const std::vector<LiveJob*>& pairedJob = pairedJob_;
    std::unordered_set<std::string> pairedUids;
    pairedUids.reserve(in_.state.pairs.size());
    for (std::size_t i = 0; i < in_.state.pairs.size(); ++i) {
      const SyncPair& pair = in_.state.pairs[i];
      pairedUids.insert(pair.uid);
      auto found = itemsByUid_.find(pair.uid);
      const VdirItem* item = found == itemsByUid_.end() ? nullptr : &in_.items[found->second];
      if (!item && unreadNames_.count(pair.fileName)) {
        keep(pair);  // its item left unread is not gone: the job stays, the item is left alone
        continue;
      }
      mergePair(pair, pairedJob[i], item);
    }
    std::vector<const VdirItem*> unknown;
    for (const VdirItem& item : in_.items) {
      if (item.type != ItemType::Todo || pairedUids.count(item.uid) == 0) unknown.push_back(&item);
    }
    for (LiveJob& job : live_) {
      if (!job.paired) sendNewJob(job, unknown);
    }
    for (const VdirItem* item : unknown) {
      if (item) bringInUnknown(*item);
    }
    finishAdditions();
    return plan_;
  }

 private:
  void collectJobs() {
    for (int slot = 1; slot <= in_.jobs.count; ++slot) {
      const JobRecord& record = in_.jobs.job(slot);
      if (record.active != kActiveJob) continue;
      live_.push_back({JobKind::Current, slot, contentOf(in_.jobs, record), record.id});
    }
    for (std::size_t n = kFirstFutureJobRecord; n < in_.future.size(); ++n) {
      const FutureJobRecord& record = in_.future[n];
      if (record.isDeleted()) continue;
      live_.push_back(
          {JobKind::Future, static_cast<int>(n), contentOf(in_.jobs, record), record.id});
    }
  }

  // Pairs each pair of the state with a job here: the job whose identity is
  // the pair's UID; then, for the jobs no program of the suite gave an
  // identity (a data set from before, a file another tool changed), in
  // passes from the closest likeness to the loosest: the same content; the same entry date,
  // description and function (a job whose priority, date or kind changed,
  // or that was deferred or activated), of its own kind first; the same
  // entry date and description (its function renamed or changed); the same
  // entry date, function and kind (its description edited).
  std::vector<LiveJob*> pairJobs() {
    using Likeness = std::function<bool(const SyncedJob&, const SyncedJob&)>;
    const std::vector<Likeness> passes = {
        [](const SyncedJob& a, const SyncedJob& b) { return a == b; },
        [](const SyncedJob& a, const SyncedJob& b) { return a.kind == b.kind && sameKey(a, b); },
        [](const SyncedJob& a, const SyncedJob& b) { return sameKey(a, b); },
        [](const SyncedJob& a, const SyncedJob& b) {
          return sameDay(a.entered, b.entered) && a.description == b.description;
        },
        [](const SyncedJob& a, const SyncedJob& b) {
          return a.kind == b.kind && sameDay(a.entered, b.entered) && a.function == b.function;
        },
    };
    std::vector<LiveJob*> paired(in_.state.pairs.size(), nullptr);
    for (std::size_t i = 0; i < in_.state.pairs.size(); ++i) {
      if (in_.state.pairs[i].doneHere) continue;  // its job is in the history
      LiveJob* job = liveJobWithId(in_.state.pairs[i].uid);
      if (job && !job->paired) {
        job->paired = true;
        paired[i] = job;
      }
    }
    for (const Likeness& alike : passes) {
      for (std::size_t i = 0; i < in_.state.pairs.size(); ++i) {
        if (paired[i] || in_.state.pairs[i].doneHere || knownAsOther(in_.state.pairs[i].uid)) {
          continue;
        }
        for (LiveJob& job : live_) {
          if (!job.paired && !claimed(job.id) && alike(in_.state.pairs[i].job, job.content)) {
            job.paired = true;
            paired[i] = &job;
            giveId(job, in_.state.pairs[i].uid);
            break;
          }
        }
      }
    }
    return paired;
  }

  LiveJob* liveJobWithId(const std::string& id) {
    if (id.empty()) return nullptr;
    for (LiveJob& job : live_) {
      if (job.id == id) return &job;
    }
    return nullptr;
  }

  // Whether an identity is some pair's or item's UID: a job that has such
  // an identity is known by it alone, never by its content.
  bool claimed(const std::string& id) const {
    return !id.empty() && (itemsByUid_.count(id) != 0 || pairUids_.count(id) != 0);
  }

  // Whether the UID is the identity of a job completed here: its pair is
  // then that record's, never another job's by likeness.
  bool knownAsOther(const std::string& uid) const {
    return std::find(in_.newHistoryIds.begin(), in_.newHistoryIds.end(), uid) !=
           in_.newHistoryIds.end();
  }

  // The job's identity becomes id (its item's UID), in the records the
  // merge writes.
  void giveId(LiveJob& job, const std::string& id) {
    if (job.id == id) return;
    job.id = id;
    if (job.kind == JobKind::Current) {
      plan_.jobs.job(job.index).id = id;
    } else {
      plan_.future[static_cast<std::size_t>(job.index)].id = id;
    }
    plan_.idsChanged = true;
  }

  // The item whole: one left unread is read now (once); none when it is
  // gone since the listing.
  const VdirItem* wholeItem(const VdirItem& item) {
    if (!item.unread) return &item;
    auto [at, added] = wholeItems_.try_emplace(item.fileName);
    if (added) at->second = in_.readWhole(item);
    return at->second ? &*at->second : nullptr;
  }

  void line(const std::string& text) { plan_.report.push_back(text); }

  void keep(const SyncPair& pair) { plan_.state.pairs.push_back(pair); }

  void keep(const std::string& uid, const std::string& fileName, std::uint64_t print,
            const SyncedJob& job) {
    plan_.state.pairs.push_back({uid, fileName, print, job});
  }

  // A pair whose item is as orv last wrote it: once vdirsyncer has carried
  // the item, the server holds it too.
  void keepCarried(const SyncPair& pair) {
    SyncPair next = pair;
    if (in_.carried) next.before.reset();
    keep(next);
  }

  // What the server may hold once orv writes over the pair's item: what it
  // held before orv's last write, while vdirsyncer may not have carried that.
  std::optional<SyncedJob> beforeWrite(const SyncPair& pair) const {
    return pair.before && !in_.carried ? *pair.before : pair.job;
  }

  // ---- writes in memory ----

  std::string newUid(const SyncedJob& job) {
    char hex[20];
    std::snprintf(hex, sizeof hex, "%016llx",
                  static_cast<unsigned long long>(
                      fnv1a(job.entered + "|" + job.function + "|" + job.description)));
    std::string base = std::string(kUidPrefix) + hex;
    std::string uid = base;
    for (int n = 2; usedUids_.count(uid) || usedNames_.count(uid + kItemExtension); ++n) {
      uid = base + "-" + std::to_string(n);
    }
    usedUids_.insert(uid);
    usedNames_.insert(uid + kItemExtension);
    return uid;
  }

  std::uint64_t writeItem(const std::string& fileName, const std::string& text) {
    plan_.itemWrites.push_back({fileName, text});
    return readVdirItem(fileName, text).print;
  }

  // A new item of the job, written whole.
  std::uint64_t sendOut(const SyncedJob& job, const std::string& uid, const std::string& fileName,
                        std::optional<CalendarDate> cameDue = std::nullopt) {
    return writeItem(fileName, vtodoText(job, uid, in_.utcStamp, std::nullopt, cameDue));
  }

  // The job's change since was written over its item, in place.
  std::uint64_t sendChange(const SyncedJob& job, const SyncedJob& was, const VdirItem& item) {
    ItemChange change = changeOf(item, was, job, in_.today);
    if (change.changesNothing()) return item.print;
    return writeItem(item.fileName, changedItemText(item.text, change, in_.utcStamp));
  }

  // The day a current job new here came due, when it is a recurring job's
  // coming due: one with its entry date, description and function, synced
  // on that day and moved on since.
  std::optional<CalendarDate> cameDue(const SyncedJob& job) const {
    if (job.kind != JobKind::Current) return std::nullopt;
    for (std::size_t i = 0; i < in_.state.pairs.size(); ++i) {
      const SyncedJob& series = in_.state.pairs[i].job;
      const LiveJob* now = pairedJob_[i];
      if (!now || now->kind != JobKind::Future || series.kind != JobKind::Future ||
          !isRecurringKind(series.recurrence) || !sameKey(series, job) ||
          now->content.effective == series.effective) {
        continue;
      }
      std::optional<CalendarDate> day = dayDue(series.effective);
      if (day && *day <= calendarDateOf(in_.today)) return day;
    }
    return std::nullopt;
  }

  void removeJob(const LiveJob& job) {
    if (job.kind == JobKind::Current) {
      clearRemovedRecord(plan_.jobs.job(job.index));
      plan_.jobsChanged = true;
      --liveCurrent_;
    } else {
      FutureJobRecord& record = plan_.future[static_cast<std::size_t>(job.index)];
      record = deletedVersionOf(record);
      changedRecord(job.index);
    }
  }

  void changedRecord(int n) {
    if (std::find(plan_.changedRecords.begin(), plan_.changedRecords.end(), n) ==
        plan_.changedRecords.end()) {
      plan_.changedRecords.push_back(n);
    }
  }

  // The slot of a function by its name: the one so named (in any case), or
  // a free slot named for it; none when no slot is free.
  int slotFor(const std::string& name) {
    if (name.empty()) return kNoFunction;
    FunctionSlot found = functionSlotFor(plan_.jobs, name);
    if (found.named) {
      plan_.jobsChanged = true;
      line("new function: " + quoted(name) + " (a category from another device)");
    } else if (found.slot == kNoFunction) {
      line("warning: no function slot is free for " + quoted(name) +
           "; the job comes in without a function");
    }
    return found.slot;
  }

  bool roomFor(JobKind kind) const {
    if (kind == JobKind::Current) return liveCurrent_ + pendingCurrent_ < kMaxJobs;
    return futureLast_ + pendingFuture_ < kMaxFutureRecords;
  }

  std::string noRoomText(JobKind kind) const {
    return kind == JobKind::Current ? "the current jobs are full (50)"
                                    : "the future jobs are full (99 records)";
  }

  // The job as it will be held: its function given a slot (the name it then
  // has). Added at the end, once removals have made room.
  SyncedJob addJob(SyncedJob job, const std::string& id) {
    int slot = slotFor(job.function);
    job.function = functionNameOf(plan_.jobs, slot);
    if (job.kind == JobKind::Current) {
      ++pendingCurrent_;
      pendingCurrentJobs_.push_back(JobRecord{kActiveJob, slot, job.priority, job.entered,
                                              fitDescription(job.description), id});
    } else {
      ++pendingFuture_;
      plan_.appended.push_back(FutureJobRecord{
          job.effective, slot, job.entered, fitDescription(job.description), job.recurrence, id});
    }
    plan_.idsChanged = true;
    return job;
  }

  // A job changed to another's content (its entry date stays); false when
  // it must change table and the other has no room.
  std::optional<SyncedJob> changeJob(const LiveJob& job, SyncedJob to) {
    to.entered = job.content.entered;
    // The day the item is due is the day orv brings the job in: a date past
    // its month's end ("February 31", a monthly job on the 31st) stays.
    if (to.kind == JobKind::Future && job.kind == JobKind::Future &&
        dayDue(to.effective) == dayDue(job.content.effective)) {
      to.effective = job.content.effective;
    }
    if (job.kind != to.kind) {
      if (!roomFor(to.kind)) return std::nullopt;
      removeJob(job);
      return addJob(to, job.id);
    }
    int slot = slotFor(to.function);
    to.function = functionNameOf(plan_.jobs, slot);
    if (job.kind == JobKind::Current) {
      JobRecord& record = plan_.jobs.job(job.index);
      record.priority = to.priority;
      record.functionSlot = slot;
      record.description = fitDescription(to.description);
      plan_.jobsChanged = true;
    } else {
      FutureJobRecord& record = plan_.future[static_cast<std::size_t>(job.index)];
      record.functionSlot = slot;
      record.description = fitDescription(to.description);
      record.effectiveDate = to.effective;
      record.recurrence = to.recurrence;
      changedRecord(job.index);
    }
    return to;
  }

  void recordCompletion(const SyncedJob& job, const CalendarDate& day, const std::string& id) {
    std::string function = job.function.empty() ? std::string(kNoFunctionName) : job.function;
    plan_.historyAppends.push_back(HistoryRecord{formatDateText(storedParts(day)),
                                                 fitDescription(job.description),
                                                 padRight(function, kHistoryFunctionLength), id});
    ++plan_.state.historySeen;
  }

  bool historyHasRoom() const {
    return in_.historyLast + static_cast<int>(plan_.historyAppends.size()) < kMaxHistoryRecord;
  }

  CalendarDate completionDay(const VdirItem& item) const {
    return item.completedDay && withinStoredYears(*item.completedDay) ? *item.completedDay
                                                                      : calendarDateOf(in_.today);
  }

  // A recurring future job completed elsewhere: the next date after the one
  // completed, as activation steps it on; empty past the last year held.
  std::optional<DateText> nextDate(const SyncedJob& job) const {
    RecurrenceStep step =
        RecurrenceSteps[static_cast<std::size_t>(job.recurrence - kFirstRecurringKind)];
    DateParts date = parseDateText(job.effective);
    DateParts next = advanceDate(date, static_cast<DateUnit>(step.unit), step.count);
    if (fullYear(date.year) + (next.year - date.year) > kLastYear) return std::nullopt;
    return formatDateText(next);
  }

  // ---- the cases ----

  // An item that changed since orv last wrote it is compared with what the
  // server held before that write while vdirsyncer may not have carried it:
  // vdirsyncer's conflict resolution may have put the server's version in
  // its place, and what orv changed then goes out again.
  void mergePair(const SyncPair& pair, LiveJob* job, const VdirItem* item) {
    if (pair.doneHere) {
      // An item left unread is read now only when it changed.
      if (item && item->print != pair.itemPrint) item = wholeItem(*item);
      sentCompletion(pair, item);
      return;
    }
    // An item left unread is read now unless both sides stay as they are.
    if (item && (!job || job->content != pair.job || item->print != pair.itemPrint)) {
      item = wholeItem(*item);
    }
    bool changedThere = !item || item->print != pair.itemPrint;
    const SyncedJob& lastInStep = changedThere && pair.before ? *pair.before : pair.job;
    bool changedHere = !job || job->content != lastInStep;
    std::string fileName = item ? item->fileName : pair.fileName;
    if (job && item) {
      if (!changedHere && !changedThere) {
        keepCarried(pair);
      } else if (!changedThere) {
        std::uint64_t print = sendChange(job->content, pair.job, *item);
        keep(SyncPair{pair.uid, fileName, print, job->content, beforeWrite(pair)});
        ++plan_.counts.sentOut;
        line("sent out: " + quoted(job->content.description) + " (changed here)");
      } else if (!changedHere) {
        bringInChange(pair, *job, *item);
      } else {
        conflict(pair, lastInStep, *job, *item);
      }
    } else if (job) {
      if (!changedHere) {
        removeJob(*job);
        ++plan_.counts.deleted;
        line("deleted: " + quoted(job->content.description) + " (deleted elsewhere)");
      } else {
        keep(pair.uid, fileName, sendOut(job->content, pair.uid, fileName), job->content);
        ++plan_.counts.sentOut;
        line("sent out: " + quoted(job->content.description) +
             " again (deleted elsewhere, changed here)");
      }
    } else if (item) {
      goneHere(pair, *item, changedThere);
    }
  }

  // The history record of the pair's job when it was completed here since
  // the last merge: the one with its identity, else (a record no program of
  // the suite gave one) the one with its content.
  std::optional<CalendarDate> completedHere(const SyncPair& pair) {
    for (std::size_t i = 0; i < in_.newHistory.size(); ++i) {
      if (!historyUsed_[i] && historyIdAt(i) == pair.uid) {
        historyUsed_[i] = true;
        return dayDue(in_.newHistory[i].date);
      }
    }
    const SyncedJob& job = pair.job;
    std::string description = fitDescription(job.description);
    for (std::size_t i = 0; i < in_.newHistory.size(); ++i) {
      const HistoryRecord& record = in_.newHistory[i];
      if (historyUsed_[i] || !historyIdAt(i).empty() || record.description != description ||
          trimRight(record.function) != job.function) {
        continue;
      }
      historyUsed_[i] = true;
      return dayDue(record.date);
    }
    return std::nullopt;
  }

  const std::string& historyIdAt(std::size_t i) const {
    static const std::string kNone;
    return i < in_.newHistoryIds.size() ? in_.newHistoryIds[i] : kNone;
  }

  void goneHere(const SyncPair& pair, const VdirItem& item, bool changedThere) {
    std::optional<CalendarDate> completed = completedHere(pair);
    if (changedThere) {
      if (item.status != ItemStatus::Open) return;  // done on both sides
      if (completed) {
        completeOver(pair, item, *completed);
        return;
      }
      ++plan_.counts.conflicts;
      line("conflict: " + quoted(pair.job.description) +
           " was removed here and changed elsewhere: the other version comes in again");
      bringInNew(item);
      return;
    }
    if (completed) {
      keepSentCompletion(pair, item, writeItem(item.fileName, completedItemText(item, *completed)),
                         *completed);
      ++plan_.counts.completed;
      line("completed: " + quoted(pair.job.description) + " on " + isoDate(*completed) +
           " here (sent out as completed)");
    } else {
      plan_.itemRemovals.push_back(item.fileName);
      ++plan_.counts.deleted;
      line("deleted: " + quoted(pair.job.description) + " (deleted here, its item removed)");
    }
  }

  // The item of a job completed here, sent out completed: kept with the day
  // until vdirsyncer has carried it.
  void keepSentCompletion(const SyncPair& pair, const VdirItem& item, std::uint64_t print,
                          const CalendarDate& day) {
    keep(SyncPair{pair.uid, item.fileName, print, pair.job, std::nullopt,
                  formatDateText(storedParts(day))});
  }

  // An item orv sent out completed: once vdirsyncer has carried it as orv
  // wrote it, the pair ends; one found open again (the server's version put
  // in its place by vdirsyncer's conflict resolution) is completed again;
  // one gone, or done elsewhere too, ends the pair.
  void sentCompletion(const SyncPair& pair, const VdirItem* item) {
    if (!item) return;
    if (item->print == pair.itemPrint) {
      if (!in_.carried) keep(pair);
      return;
    }
    std::optional<CalendarDate> day = dayDue(*pair.doneHere);
    if (item->status == ItemStatus::Open && day) completeOver(pair, *item, *day);
  }

  // A job completed here whose item changed elsewhere: the item as it is
  // now, completed in place, so that the completion and what changed
  // elsewhere are both kept (the job is in the history already).
  void completeOver(const SyncPair& pair, const VdirItem& item, const CalendarDate& day) {
    keepSentCompletion(pair, item, writeItem(item.fileName, completedItemText(item, day)), day);
    ++plan_.counts.conflicts;
    ++plan_.counts.completed;
    line("conflict: " + quoted(pair.job.description) + " was completed here on " + isoDate(day) +
         " and changed elsewhere: sent out as completed, with the changes made elsewhere");
  }

  std::string completedItemText(const VdirItem& item, const CalendarDate& day) {
    return orvante::completedItemText(item.text, day, in_.utcStamp);
  }

  void bringInChange(const SyncPair& pair, const LiveJob& job, const VdirItem& item) {
    if (item.status == ItemStatus::Cancelled) {
      removeJob(job);
      ++plan_.counts.deleted;
      line("deleted: " + quoted(job.content.description) + " (cancelled elsewhere)");
      return;
    }
    if (item.status == ItemStatus::Completed) {
      completeFromElsewhere(pair, job, item);
      return;
    }
    Incoming in = incomingJob(item, in_.today);
    if (!in.job) {
      notBroughtIn(item, in.refusal + "; the job stays as it is");
      keep(pair);
      return;
    }
    std::optional<SyncedJob> changed = changeJob(job, *in.job);
    if (!changed) {
      notBroughtIn(item, noRoomText(in.job->kind) + "; the job stays as it is");
      keep(pair);
      return;
    }
    warn(in);
    keep(pair.uid, item.fileName, item.print, *changed);
    ++plan_.counts.broughtIn;
    line("brought in: " + quoted(changed->description) + " (changed elsewhere)");
  }

  void completeFromElsewhere(const SyncPair& pair, const LiveJob& job, const VdirItem& item) {
    if (!historyHasRoom()) {
      notBroughtIn(item, "the history is full; the job stays as it is");
      keep(pair);
      return;
    }
    CalendarDate day = completionDay(item);
    recordCompletion(job.content, day, job.id);
    ++plan_.counts.completed;
    line("completed: " + quoted(job.content.description) + " on " + isoDate(day) +
         " elsewhere (into the history)");
    std::optional<DateText> next;
    if (job.kind == JobKind::Future && isRecurringKind(job.content.recurrence)) {
      next = nextDate(job.content);
    }
    if (!next) {
      removeJob(job);
      return;
    }
    // A recurring job comes back: on its next date, sent out again.
    SyncedJob stepped = job.content;
    stepped.effective = *next;
    FutureJobRecord& record = plan_.future[static_cast<std::size_t>(job.index)];
    record.effectiveDate = *next;
    changedRecord(job.index);
    keep(pair.uid, item.fileName, sendChange(stepped, job.content, item), stepped);
    ++plan_.counts.sentOut;
    line("sent out: " + quoted(stepped.description) + " for " + isoOf(*next));
  }

  // The job changed here and its item elsewhere, both since base (what the
  // two last held in step).
  void conflict(const SyncPair& pair, const SyncedJob& base, LiveJob& job, const VdirItem& item) {
    ++plan_.counts.conflicts;
    std::string label = quoted(job.content.description);
    if (item.status == ItemStatus::Cancelled) {
      keep(pair.uid, item.fileName, sendChange(job.content, base, item), job.content);
      line("conflict: " + label + " was cancelled elsewhere and changed here: sent out again");
      return;
    }
    if (item.status == ItemStatus::Completed) {
      if (historyHasRoom()) {
        CalendarDate day = completionDay(item);
        recordCompletion(job.content, day, pair.uid);
        line("conflict: " + label + " was completed elsewhere on " + isoDate(day) +
             " and changed here: the completion is in the history, the job stays");
      } else {
        line("conflict: " + label +
             " was completed elsewhere and changed here; the history is full");
      }
    } else {
      Incoming in = incomingJob(item, in_.today);
      if (in.job) {
        if (std::optional<SyncedJob> merged = mergedJob(base, job.content, *in.job)) {
          if (keepBothChanges(pair, base, job, item, *merged)) {
            warn(in);
            return;
          }
        }
      }
      if (!in.job || !roomFor(in.job->kind)) {
        notBroughtIn(item, (in.job ? noRoomText(in.job->kind) : in.refusal) +
                               " (changed here and elsewhere)");
        keep(pair);
        return;
      }
      warn(in);
      SyncedJob second = addJob(*in.job, pair.uid);
      keep(pair.uid, item.fileName, item.print, second);
      ++plan_.counts.broughtIn;
      line("conflict: " + label +
           " was changed here and elsewhere: kept here, the other version comes in as a second "
           "job " +
           quoted(second.description));
    }
    // The job here goes out as an item of its own.
    std::string uid = newUid(job.content);
    giveId(job, uid);
    keep(uid, uid + kItemExtension, sendOut(job.content, uid, uid + kItemExtension), job.content);
    ++plan_.counts.sentOut;
  }

  // Each side changed other parts of the job: the job takes the parts
  // changed elsewhere, and the item, in place, those changed here; false
  // when the job would change table and the other has no room.
  bool keepBothChanges(const SyncPair& pair, const SyncedJob& base, LiveJob& job,
                       const VdirItem& item, const SyncedJob& merged) {
    std::optional<SyncedJob> held = merged == job.content ? merged : changeJob(job, merged);
    if (!held) return false;
    std::uint64_t print = sendChange(*held, base, item);
    SyncPair next{pair.uid, item.fileName, print, *held};
    if (print != item.print) {
      // Until vdirsyncer carries it, the server holds the item as it came.
      SyncedJob server = *held;
      for (JobPart part : kJobParts) {
        if (!samePart(part, base, job.content)) copyPart(part, base, server);
      }
      next.before = server;
      ++plan_.counts.sentOut;
    }
    if (*held != job.content) ++plan_.counts.broughtIn;
    keep(next);
    line("conflict: " + quoted(job.content.description) +
         " was changed here and elsewhere: both changes kept, in one job " +
         quoted(held->description));
    return true;
  }

  void warn(const Incoming& in) {
    for (const std::string& warning : in.warnings) line("warning: " + warning);
  }

  void notBroughtIn(const VdirItem& item, const std::string& why) {
    ++plan_.counts.notBroughtIn;
    line("not brought in: " + item.fileName + ": " + why);
  }

  // A job with no pair: the item with its identity for a UID, or the one it
  // matches by content, when the state was lost (or a merge cut short before
  // its state was written); else a new item.
  void sendNewJob(LiveJob& job, std::vector<const VdirItem*>& unknown) {
    if (pairByIdentity(job, unknown)) return;
    for (const VdirItem*& item : unknown) {
      if (!item || item->type != ItemType::Todo || item->status != ItemStatus::Open) continue;
      if (liveJobWithId(item->uid) || knownAsOther(item->uid)) continue;
      Incoming in = incomingJob(*item, in_.today);
      if (!in.job || !sameKey(*in.job, job.content)) continue;
      std::uint64_t print = item->print;
      if (in.job->kind != job.content.kind || in.job->priority != job.content.priority ||
          !sameDay(in.job->effective, job.content.effective)) {
        print = sendChange(job.content, *in.job, *item);
        ++plan_.counts.sentOut;
        line("sent out: " + quoted(job.content.description) + " (paired with " + item->fileName +
             " by its content)");
      }
      giveId(job, item->uid);
      keep(item->uid, item->fileName, print, job.content);
      item = nullptr;
      return;
    }
    std::string uid =
        job.id.empty() || usedUids_.count(job.id) || usedNames_.count(job.id + kItemExtension)
            ? newUid(job.content)
            : takeUid(job.id);
    giveId(job, uid);
    keep(uid, uid + kItemExtension,
         sendOut(job.content, uid, uid + kItemExtension, cameDue(job.content)), job.content);
    ++plan_.counts.sentOut;
    line("sent out: " + quoted(job.content.description) + " (new here)");
  }

  std::string takeUid(const std::string& uid) {
    usedUids_.insert(uid);
    usedNames_.insert(uid + kItemExtension);
    return uid;
  }

  // The item whose UID is the job's identity, found with no pair: the two
  // are one job. What the item says of its end (completed, cancelled) comes
  // in; otherwise the job as it stands here goes out when the two differ.
  bool pairByIdentity(LiveJob& job, std::vector<const VdirItem*>& unknown) {
    if (job.id.empty()) return false;
    for (const VdirItem*& item : unknown) {
      if (!item || item->type != ItemType::Todo || item->uid != job.id) continue;
      const VdirItem* whole = wholeItem(*item);
      item = nullptr;
      if (!whole) continue;  // gone since the listing
      const VdirItem& found = *whole;
      SyncPair pair{found.uid, found.fileName, found.print, job.content};
      if (found.status == ItemStatus::Completed) {
        completeFromElsewhere(pair, job, found);
      } else if (found.status == ItemStatus::Cancelled) {
        removeJob(job);
        ++plan_.counts.deleted;
        line("deleted: " + quoted(job.content.description) + " (cancelled elsewhere)");
      } else {
        // With no state to tell which side changed, the job as it stands
        // here goes out, over only what differs; an item whose rule orv
        // cannot hold stays as it is.
        Incoming in = incomingJob(found, in_.today);
        if (!in.job || sameContent(*in.job, job.content)) {
          keep(pair);
        } else {
          keep(pair.uid, found.fileName, sendChange(job.content, *in.job, found), job.content);
          ++plan_.counts.sentOut;
          line("sent out: " + quoted(job.content.description) + " (paired with " + found.fileName +
               " by its identity)");
        }
      }
      return true;
    }
    return false;
  }

  // An open item of a job completed here whose pair was lost: it goes out
  // completed, on the day the history holds.
  bool completedHereUnpaired(const VdirItem& item) {
    for (std::size_t i = 0; i < in_.newHistory.size(); ++i) {
      if (historyUsed_[i] || historyIdAt(i) != item.uid) continue;
      historyUsed_[i] = true;
      std::optional<CalendarDate> day = dayDue(in_.newHistory[i].date);
      if (!day) return false;
      writeItem(item.fileName, completedItemText(item, *day));
      ++plan_.counts.completed;
      line("completed: " + quoted(trimRight(in_.newHistory[i].description)) + " on " +
           isoDate(*day) + " here (sent out as completed)");
      return true;
    }
    return false;
  }

  void bringInUnknown(const VdirItem& item) {
    if (item.type != ItemType::Todo) {
      notBroughtIn(item, typeRefusal(item.type));
      return;
    }
    // Done elsewhere before it ever came here (or done here and sent out).
    if (item.status != ItemStatus::Open) return;
    if (completedHereUnpaired(item)) return;
    bringInNew(item);
  }

  void bringInNew(const VdirItem& item) {
    Incoming in = incomingJob(item, in_.today);
    if (!in.job) {
      notBroughtIn(item, in.refusal);
      return;
    }
    if (!roomFor(in.job->kind)) {
      notBroughtIn(item, noRoomText(in.job->kind));
      return;
    }
    warn(in);
    SyncedJob job = addJob(*in.job, item.uid);
    keep(item.uid, item.fileName, item.print, job);
    ++plan_.counts.broughtIn;
    line("brought in: " + quoted(job.description) +
         (job.kind == JobKind::Current
              ? " as a current job"
              : " as " + withArticle(lowered(recurrenceName(job.recurrence))) + " future job for " +
                    isoOf(job.effective)));
  }

  // The removed records are dropped before the new jobs are put after the
  // others, so that every live one has a slot.
  void finishAdditions() {
    if (pendingCurrentJobs_.empty()) return;
    CurrentJobs& jobs = plan_.jobs;
    int kept = 0;
    for (int slot = 1; slot <= jobs.count; ++slot) {
      if (jobs.job(slot).active == kActiveJob) jobs.job(++kept) = jobs.job(slot);
    }
    for (const JobRecord& record : pendingCurrentJobs_) jobs.job(++kept) = record;
    for (int slot = kept + 1; slot <= jobs.count; ++slot) jobs.job(slot) = JobRecord{};
    jobs.count = kept;
    plan_.jobsChanged = true;
  }

  const SyncInput& in_;
  SyncPlan plan_;
  std::vector<LiveJob> live_;
  std::vector<LiveJob*> pairedJob_;  // the job of each pair of the state, or none
  // Looked up by name only, never walked: their order does not show.
  std::unordered_map<std::string, std::size_t> itemsByUid_;
  std::unordered_map<std::string, std::optional<VdirItem>> wholeItems_;  // unread ones read since
  std::unordered_set<std::string> usedUids_;
  std::unordered_set<std::string> pairUids_;
  std::unordered_set<std::string> usedNames_;
  std::unordered_set<std::string> unreadNames_;  // items too big to read, and links
  std::vector<bool> historyUsed_;
  std::vector<JobRecord> pendingCurrentJobs_;
  int liveCurrent_ = 0;
  int pendingCurrent_ = 0;
  int futureLast_ = 1;
  int pendingFuture_ = 0;
};

// What the next merge takes from the state instead of reading the file:
// every item read from a file and left as it is, but an open to-do with no
// pair (it may come in, which needs all of it) and the files not read (too
// big, or links).
std::vector<SeenItem> seenItems(const SyncInput& input, const SyncPlan& plan) {
  std::unordered_set<std::string> changed(plan.itemRemovals.begin(), plan.itemRemovals.end());
  for (const ItemWrite& write : plan.itemWrites) changed.insert(write.fileName);
  std::unordered_set<std::string> pairedUids;
  pairedUids.reserve(plan.state.pairs.size());
  for (const SyncPair& pair : plan.state.pairs) pairedUids.insert(pair.uid);
  std::vector<SeenItem> seen;
  seen.reserve(input.items.size());
  for (const VdirItem& item : input.items) {
    bool fromFile = item.stamp.inode != 0;
    bool read = item.type != ItemType::TooBig && item.type != ItemType::NotPlainFile;
    bool mayComeIn = item.type == ItemType::Todo && item.status == ItemStatus::Open &&
                     pairedUids.count(item.uid) == 0;
    if (fromFile && read && !mayComeIn && changed.count(item.fileName) == 0) {
      seen.push_back(seenItemOf(item));
    }
  }
  return seen;
}

}  // namespace

SyncPlan planSync(const SyncInput& input) {
  SyncPlan plan = Merge(input).run();
  plan.state.items = seenItems(input, plan);
  plan.stateChanged =
      !input.state.found || input.stampsToRenew || !sameSyncState(plan.state, input.state);
  return plan;
}

}  // namespace orvante
