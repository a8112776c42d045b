// CURDAT.OVT and FUTDAT.OVT replaced together, as one change, for a save
// that renumbers the function slots in both: a crash at any point leaves,
// after the next start of a program of the suite, either both old files or
// both new ones, never one of each.
//
// The save writes each new file completely under a fixed name beside the old
// one (CURDAT.OVT.NEW, FUTDAT.OVT.NEW), flushes both to disk, and only then
// creates the marker JOBFILES.NEW that says the pair is complete. From the
// marker on, the save is decided: each new file replaces its old one
// (atomically, a file at a time) and is removed, and the marker goes last.
// A program that finds the marker at its start finishes that work; one that
// finds new copies without the marker removes them, as their save never
// completed.
#pragma once

#include <string>
#include <string_view>

namespace orvante {

inline constexpr const char* kPendingCopySuffix = ".NEW";
inline constexpr const char* kJobFilesMarkerName = "JOBFILES.NEW";

// Replaces both files of the data directory named by prefix with the given
// bytes. Throws SaveError naming the file and the cause; its message also
// tells whether both files are as they were (a failure before the marker) or
// the save is left to be finished by the next start (a failure after it).
void replaceJobFilesTogether(const std::string& prefix, std::string_view currentBytes,
                             std::string_view futureBytes);

enum class InterruptedSave {
  None,       // nothing was left over
  Finished,   // a complete save was put in place
  Discarded,  // the new copies of a save that never completed were removed
};

// Run by every program of the suite once it holds the data directory's
// reservation, before it reads a data file. Throws FatalError naming the
// file and the cause when the leftovers can be neither finished nor removed.
InterruptedSave finishInterruptedSave(const std::string& prefix);

// The file a reader that holds no reservation takes for the job file name
// (CURDAT.OVT or FUTDAT.OVT): while a complete save of both waits to be put
// in place, its new copy (when not in place yet), so that the two files read
// agree; otherwise the file itself.
std::string jobFileToRead(const std::string& prefix, const char* name);

// What every program does once it holds the data directory's reservation,
// before it reads a data file: removes the copies that cut-off saves left
// and finishes an interrupted save of both job files.
void recoverDataDirectory(const std::string& prefix);

}  // namespace orvante
