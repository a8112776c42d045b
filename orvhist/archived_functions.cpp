/*
 * Keeps the archived function names the same in memory and in the archive file. addArchivedName
 * appends one name to both while there is room and otherwise calls rebuildArchive, which fills the
 * group afresh from the history and rewrites the file. The current group must be filled
 * beforehand, since its names are left out.
 */
#include "orvhist/archived_functions.h"

#include "shared/store/archive_file.h"

namespace orvante::viewer {
namespace {

constexpr int kRowWidth = 78;

bool inEitherGroup(const FunctionGroups& groups, const std::string& name) {
  return findFunction(groups.current, name) != 0 || findFunction(groups.archived, name) != 0;
}

ArchivedFunctions archiveListOf(const FunctionGroup& group) {
  ArchivedFunctions list;
  for (int i = 1; i <= group.count; ++i) list.names[++list.count] = group.entries[i].name;
  return list;
}

}  // namespace

int findFunction(const FunctionGroup& group, const std::string& name) {
  for (int i = 1; i <= group.count; ++i) {
    if (group.entries[i].name == name) return i;
  }
  return 0;
}

void rebuildArchive(ViewerState& state) {
  Console& console = state.console;
  console.moveCursor(kArchivingRow, kArchivingColumn);
  console.print(kArchivingText);
  console.present();  // shown while the history is read
  // The appender belongs to the file about to be replaced; the next added name opens a new one.
  state.archiveAppender.reset();
  FunctionGroup& archived = state.groups.archived;
  archived.clear();
  for (int n = kFirstRecord; n <= state.lastRecord && !archived.full(); ++n) {
    std::string name = state.history->record(n).function;
    // Names already added count too, which keeps the list free of duplicates.
    if (!inEitherGroup(state.groups, name)) archived.add(name);
  }
  writeArchivedFunctions(state.path(kArchiveFileName), archiveListOf(archived));
  console.moveCursor(kArchivingRow, 1);
  console.printSpaces(kRowWidth);
}

void addArchivedName(ViewerState& state, const std::string& name) {
  if (state.groups.archived.full()) {
    Console& console = state.console;
    console.moveCursor(kArchivingRow, 1);
    console.beep();
    console.print(kArchiveFullText);
    // The name is not added by itself: it gets in only if the history holds it early enough.
    rebuildArchive(state);
    return;
  }
  if (!state.archiveAppender) state.archiveAppender.emplace(state.path(kArchiveFileName));
  if (inEitherGroup(state.groups, name)) return;
  state.archiveAppender->append(name);
  state.groups.archived.add(name);
}

}  // namespace orvante::viewer
