// What orv --import reads: an iCalendar file (an export of a calendar or
// to-do program, calcurse's -x ical among them) or a Taskwarrior export
// (task export, a JSON array of tasks), told apart by their content. Each
// to-do or task becomes a VdirItem, the form the sync's mapping
// (incoming_job.h) takes; what cannot come in whatever the data set holds
// is marked skipped with the reason, here.
#pragma once

#include <string>
#include <vector>

#include "orv/sync/incoming_job.h"
#include "orv/sync/vdir_item.h"

namespace orvante {

// More than any export of to-dos holds; a bigger file is refused unread.
inline constexpr std::size_t kMostImportBytes = std::size_t{64} << 20;  // 64 MiB

// One thing the file holds. item.fileName is how the lines name it
// ("to-do \"Call the plumber\"", "task \"Pay the rent\""); item.uid its
// UID or uuid, empty when the file gives none.
struct ImportEntry {
  VdirItem item;
  std::string skipped;      // why it does not come in; empty when it may
  bool occurrence = false;  // a recurring task's instance: it comes back with its task
};

struct ImportSource {
  std::string kind;  // "an iCalendar file", "a Taskwarrior export"
  ItemWords words;   // what the lines call the fields
  std::vector<ImportEntry> entries;
};

// The entries of an iCalendar text: its to-dos, its events and journal
// entries named and skipped (and cancelled to-dos). Nothing when libical
// reads no calendar in it.
std::optional<ImportSource> iCalendarSource(const std::string& text);

// The entries of a Taskwarrior export: pending (and waiting) tasks, each
// recurring task with its next due date and orv's kind of its recurrence
// (skipped when none is exactly its recur), its instances (those with a
// parent) as occurrences, completed tasks with their end day; deleted tasks
// skipped. Nothing when the text is no JSON array of objects each with a
// uuid and a status.
std::optional<ImportSource> taskwarriorSource(const std::string& text);

// The file read and told apart: an iCalendar file by its name (.ics) or its
// first line (BEGIN:VCALENDAR), a Taskwarrior export by its content. Throws
// UsageError when there is no such file, it is a folder or bigger than
// kMostImportBytes, or of neither format; FatalError when it cannot be read.
ImportSource readImportSource(const std::string& path);

}  // namespace orvante
