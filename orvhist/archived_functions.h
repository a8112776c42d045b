// The function groups and the archived functions: the name lookup the
// listing uses, the rebuild of HISTARK.OVT from the history, and the adding
// of a name the entry editor has brought in.
#pragma once

#include <string>

#include "orvhist/viewer_state.h"

namespace orvante::viewer {

inline constexpr int kArchivingRow = 24;
inline constexpr int kArchivingColumn = 61;
inline constexpr const char* kArchivingText = "Wait...archiving";
inline constexpr const char* kArchiveFullText = "HISTARK.OVT file full - Will reset";

// The index (1..count) of the first entry equal to the 6-byte name, byte for
// byte, or 0 when the group does not hold it.
int findFunction(const FunctionGroup& group, const std::string& name);

// Group 2 and HISTARK.OVT anew: the first 16 distinct function names of the
// history, in history order, that are neither current nor blank. The new
// file replaces the old one whole. Shows "Wait...archiving" on row 24 while
// it works and blanks the row after.
void rebuildArchive(ViewerState& state);

// A name the entry editor wrote that neither group holds: appended to
// HISTARK.OVT and group 2, or, with 16 names already, the bell, the full-list
// message on row 24 and a rebuild.
void addArchivedName(ViewerState& state, const std::string& name);

}  // namespace orvante::viewer
