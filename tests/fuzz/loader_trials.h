// Trials of the file readers with damaged files: valid files mutated the
// ways real damage looks (bit flips, cuts, extensions, huge and negative
// numbers, missing quotes, NUL and control bytes, over-long lines, CR without
// LF), each fed to every reader of its format, with checks of what a reader
// must never do. The formats: the data files, a vdir's iCalendar item, the
// sync state, the journal and the config file. Shared by the short run among
// the tests and the long run by hand under the sanitizers
// (fuzz/fuzz_loaders.cpp).
#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace orvante::fuzz {

enum class Format {
  CurrentJobs,
  FutureJobs,
  History,
  Archive,
  VdirItem,
  SyncState,
  Journal,
  Config
};
inline constexpr int kFormatCount = 8;

struct Trial {
  Format format;
  std::string bytes;
};

struct Finding {
  Trial trial;
  std::string fault;  // the check that failed
};

struct TrialOutcome {
  bool accepted = false;  // the main reader of the format took the file
  std::string fault;      // the check that failed; empty when all held
};

struct TrialReport {
  int accepted[kFormatCount] = {};  // by Format
  int refused[kFormatCount] = {};
  std::vector<Finding> findings;
};

const char* formatName(Format format);
// The file name of the format in the data directory (for an item, the
// directory taken as the vdir; for the config file, as XDG_CONFIG_HOME).
const char* fileName(Format format);

// Valid files of every format, the starting points of the mutations.
std::vector<Trial> seedFiles();

// The bytes with one to three random mutations applied.
std::string mutate(std::string bytes, std::mt19937& rng);

// Writes the bytes as the format's file into the data directory named by
// prefix (a CAL value) and runs the readers on it. Checks: a refused file is
// left as it was; an accepted one, saved and loaded again, holds the same
// jobs, names, colours, descriptions and dates as the file did (an item
// marked completed and read again, the same to-do; a sync state written and
// read again, the same pairs; a journal, exactly the changes it held, made in
// the files; a config file, settings that stand on the lines they name). A
// crash or a hang is the caller's to see.
TrialOutcome tryFile(Format format, const std::string& bytes, const std::string& prefix);

// count trials from the given seed, cycling through the seed files; before
// each, beforeTrial (when given) sees the input, so that a crash can be
// traced to it. Counts what was accepted and refused, and keeps the trials
// that failed a check.
TrialReport runTrials(std::uint32_t seed, int count, const std::string& prefix,
                      const std::function<void(const Trial&)>& beforeTrial = {});

}  // namespace orvante::fuzz
