/*
 * Turns one to-do into the job it would be stored as, and finds the function slot for its
 * category. incomingJob runs the item's texts through fittedText, chooses between a current and a
 * future job by the due day, and has recurrenceOf name the kind. A refusal leaves job unset, so
 * callers test job before using it. The item's status is not looked at, so the merge deals with
 * completed and cancelled items before it calls. functionSlotFor changes the job table it is
 * given, and its caller must note that for saving.
 */
#include "orv/sync/incoming_job.h"

#include "orv/orv_tables.h"
#include "shared/store/future_file.h"
#include "shared/text/text_export.h"

namespace orvante {
namespace {

constexpr char kReplacement = '?';
constexpr unsigned char kFirstPrintable = ' ';

// The length of the UTF-8 character that starts with byte c; 0 for a byte
// no character starts with.
std::size_t characterLength(unsigned char c) {
  if (c < 0x80) return 1;
  if ((c & 0xE0) == 0xC0) return 2;
  if ((c & 0xF0) == 0xE0) return 3;
  if ((c & 0xF8) == 0xF0) return 4;
  // Continuation bytes (0x80 to 0xBF) end here: 0xA9 matches none of the masks above.
  return 0;
}

// The kind of an item's recurrence; a rule, or dates, no kind of orv's
// expresses exactly is refused (the item then stays as it is).
int recurrenceOf(const VdirItem& item, std::string& refusal) {
  // Tested before the rule, so an item with both is refused even where its rule alone would fit.
  if (item.hasDates) {
    refusal =
        "it comes back on dates listed one by one (RDATE), which is none of orv's recurrences";
    return 0;
  }
  if (item.rule.empty()) return kOneTime;
  if (item.ruleKind == 0) {
    refusal = "its recurrence (RRULE:" + item.rule + ") is none of orv's";
  } else if (item.hasExceptions) {
    refusal = "its recurrence (RRULE:" + item.rule +
              " but not on the dates of its EXDATE) is none of orv's";
  }
  // The caller passes refusal in empty; a text already in it would turn a good rule into 0.
  return refusal.empty() ? item.ruleKind : 0;
}

}  // namespace

FittedText fittedText(std::string_view utf8, std::size_t width) {
  FittedText fitted;
  std::string text;
  for (std::size_t i = 0; i < utf8.size();) {
    auto first = static_cast<unsigned char>(utf8[i]);
    std::size_t length = characterLength(first);
    if (length == 0 || i + length > utf8.size()) {
      text += kReplacement;
      fitted.replaced = true;
      ++i;
      continue;
    }
    if (first < kFirstPrintable) {
      text += ' ';
    } else {
      try {
        // Converted one character at a time, so a failure costs that character alone and not the
        // whole text.
        text += textToCodePage437(utf8.substr(i, length));
      } catch (const TextConversionError&) {
        text += kReplacement;
        fitted.replaced = true;
      }
    }
    i += length;
  }
  // Blanks at both ends go before the width is measured, so they never count as a cut.
  std::string_view kept = trimRight(text);
  while (!kept.empty() && kept.front() == ' ') kept.remove_prefix(1);
  if (kept.size() > width) {
    // The cut can fall just after a blank, hence the second trim: "house keeping" at width 6 gives
    // "house".
    kept = trimRight(kept.substr(0, width));
    fitted.cut = true;
  }
  fitted.text = std::string(kept);
  return fitted;
}

bool withinStoredYears(const CalendarDate& date) {
  return date.year >= kFirstYear && date.year <= kLastStoredYear;
}

Incoming incomingJob(const VdirItem& item, const Today& today, const ItemWords& words) {
  Incoming in;
  const std::string summaryWord = words.summary;
  const std::string categoryWord = words.category;
  FittedText summary = fittedText(item.summary, kDescriptionLength);
  // Tested after fitting, so a summary of nothing but blanks or line breaks is refused too.
  if (summary.text.empty()) {
    in.refusal = "it has no " + summaryWord;
    return in;
  }
  if (summary.cut) {
    in.warnings.push_back(item.fileName + ": the " + summaryWord +
                          " is longer than 55 characters; it comes in cut");
  }
  if (summary.replaced) {
    in.warnings.push_back(item.fileName + ": the " + summaryWord +
                          " has characters the data files cannot hold; they come in as \"?\"");
  }
  FittedText function = fittedText(item.category, kFunctionNameLength);
  if (function.cut) {
    in.warnings.push_back(item.fileName + ": the " + categoryWord +
                          " is longer than 6 characters; it comes in cut");
  }
  SyncedJob job;
  job.description = summary.text;
  job.function = function.text;
  job.entered = item.created && withinStoredYears(*item.created)
                    ? formatDateText(storedParts(*item.created))
                    : today.text;
  CalendarDate now = calendarDateOf(today);
  bool recurs = !item.rule.empty() || item.hasDates;
  // With today 5 March, a one-time item due 5 March becomes a current job and one due 6 March a
  // future job; a weekly one due 1 March is still a future job.
  if (item.due && (*item.due > now || recurs)) {
    // Only future jobs are checked: a current job takes no due date from the item, so a very old
    // one does no harm.
    if (!withinStoredYears(*item.due)) {
      in.refusal = "its date " + isoDate(*item.due) + " is outside the years 1985 to 2084";
      return in;
    }
    job.kind = JobKind::Future;
    DateParts effective = storedParts(*item.due);
    // A month-end rule comes due on a short month's last day and keeps the
    // job's own day in the record, as orv holds it ("02-31-27").
    if (item.ruleDay > effective.day) effective.day = item.ruleDay;
    job.effective = formatDateText(effective);
    job.recurrence = recurrenceOf(item, in.refusal);
    if (!in.refusal.empty()) return in;
  } else {
    job.kind = JobKind::Current;
    job.priority = priorityOfItem(item.priority);
  }
  in.job = job;
  return in;
}

namespace {

// The refusals of items that are no to-do orv reads, one text each, read
// whole where it is used (never built from pieces the compiler would keep
// side by side in the program).
struct TypeRefusal {
  ItemType type;
  const char* text;
};
constexpr TypeRefusal kTypeRefusals[] = {
    {ItemType::NotPlainFile,
     "it is a symbolic link, not a plain file: it is not followed and left alone"},
    {ItemType::Event, "it is an event (VEVENT); only to-dos (VTODO) come in"},
    {ItemType::Journal, "it is a journal entry (VJOURNAL); only to-dos (VTODO) come in"},
    {ItemType::NoUid, "its to-do has no UID"},
    {ItemType::Unreadable, "it is no iCalendar file libical can read"},
};

const char* typeRefusalText(ItemType type) {
  for (const TypeRefusal& refusal : kTypeRefusals) {
    if (refusal.type == type) return refusal.text;
  }
  // Reached for a to-do, which has no entry in the table.
  return "";
}

}  // namespace

std::string typeRefusal(ItemType type) {
  if (type == ItemType::TooBig) {
    return "it is bigger than " + std::to_string(kMostItemBytes >> 20) +
           " MiB, more than any to-do holds: it is not read and left alone";
  }
  return typeRefusalText(type);
}

FunctionSlot functionSlotFor(CurrentJobs& jobs, const std::string& name) {
  if (name.empty()) return {};
  // All slots are searched for the name before a free one is taken; with slot 2 free and the name
  // in slot 5, a single pass would store it twice.
  for (int slot = 1; slot <= kStoredFunctions; ++slot) {
    if (!jobs.isFunctionFree(slot) && trimRight(jobs.functionName(slot)) == name) {
      return {slot, false};
    }
  }
  for (int slot = 1; slot <= kStoredFunctions; ++slot) {
    if (jobs.isFunctionFree(slot)) {
      jobs.functions[static_cast<std::size_t>(slot)] = padRight(name, kFunctionNameLength);
      return {slot, true};
    }
  }
  return {};
}

}  // namespace orvante
