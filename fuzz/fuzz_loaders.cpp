// The long run of the loader trials (the data files, vdir items, the sync
// state, the journal and the config file), by hand, built with the address and
// undefined-behaviour sanitizers (see the README):
//
//   fuzz_loaders [trials [seed]]
//
// Each input is written to last-trial.bin in the current directory before it
// is tried, so that the one a sanitizer stops at can be looked at; every
// trial that fails a check is kept as finding-N.<format> there too. A trial
// that runs for more than 10 seconds is taken for a hang and ends the run.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/fuzz/loader_trials.h"

namespace {

constexpr int kDefaultTrials = 200000;
constexpr unsigned kHangSeconds = 10;

void keep(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace orvante::fuzz;
  int trials = argc > 1 ? std::atoi(argv[1]) : kDefaultTrials;
  auto seed = static_cast<std::uint32_t>(argc > 2 ? std::strtoul(argv[2], nullptr, 10)
                                                  : static_cast<unsigned long>(std::time(nullptr)));
  std::string pattern = (std::filesystem::temp_directory_path() / "orvante-fuzz-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("fuzz_loaders: cannot make a temporary directory");
    return 2;
  }
  std::printf("fuzz_loaders: %d trials from seed %u\n", trials, seed);
  std::fflush(stdout);
  TrialReport report = runTrials(seed, trials, pattern + "/", [](const Trial& trial) {
    ::alarm(kHangSeconds);  // the default action ends the run: a hang
    keep("last-trial.bin", trial.bytes);
  });
  ::alarm(0);
  std::filesystem::remove_all(pattern);
  for (int format = 0; format < kFormatCount; ++format) {
    std::printf("  %-13s accepted %7d  refused %7d\n", formatName(static_cast<Format>(format)),
                report.accepted[format], report.refused[format]);
  }
  int n = 0;
  for (const Finding& finding : report.findings) {
    std::string name = "finding-" + std::to_string(++n) + "." + formatName(finding.trial.format);
    keep(name, finding.trial.bytes);
    std::printf("  %s: %s\n", name.c_str(), finding.fault.c_str());
  }
  std::printf("fuzz_loaders: %zu findings\n", report.findings.size());
  return report.findings.empty() ? 0 : 1;
}
