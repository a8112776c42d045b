// A short run of the loader trials from a fixed seed: damaged files of every
// format (the data files, a vdir's item, the sync state, the journal, the
// config file), none of which may crash a reader, be changed when refused,
// or lose or change anything when accepted and saved. The long run is by
// hand (see the README).
#include "tests/fuzz/loader_trials.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/program_run.h"

namespace orvante::fuzz {
namespace {

constexpr std::uint32_t kSeed = 20261222;
// The trials cycle through the seed files: a third of a thousand each.
constexpr int kTrialsPerSeedFile = 334;

// The bytes as C string escapes, for a finding to be reproduced.
std::string escaped(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c >= ' ' && c < 127 && c != '\\' && c != '"') {
      out += static_cast<char>(c);
    } else {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02x", c);
      out += code;
    }
  }
  return out;
}

TEST(LoaderTrials, EverySeedIsAcceptedAndHoldsTheChecks) {
  test::TempDataDir dir;
  for (const Trial& seed : seedFiles()) {
    SCOPED_TRACE(formatName(seed.format));
    TrialOutcome outcome = tryFile(seed.format, seed.bytes, dir.prefix());
    EXPECT_TRUE(outcome.accepted);
    EXPECT_EQ(outcome.fault, "");
  }
}

// A description with text past column 55 is the damage that went unseen:
// loaded and cut at the next save. It is refused now, the file left alone.
TEST(LoaderTrials, TextPastTheDescriptionIsRefused) {
  test::TempDataDir dir;
  std::string bytes = seedFiles().front().bytes;
  bytes.insert(bytes.find("the loan") + 8 + 27, " and the car");
  TrialOutcome outcome = tryFile(Format::CurrentJobs, bytes, dir.prefix());
  EXPECT_FALSE(outcome.accepted);
  EXPECT_EQ(outcome.fault, "");
}

// Items libical reads but cannot write back as they were: orv would mark
// them completed to no effect, or under another UID. They are refused, the
// file left alone.
TEST(LoaderTrials, ItemsThatCannotBeWrittenBackAsReadAreRefused) {
  struct Case {
    const char* name;
    const char* from;
    const char* to;
  };
  const Case cases[] = {
      {"a control character in the UID", "UID:orvante-fuzz-1", "UID:orvante-fuzz\r1"},
      {"the outer component damaged", "BEGIN:VCALENDAR",
       "BEGIN:VCALEN\x04"
       "AR"},
  };
  test::TempDataDir dir;
  std::string item;
  for (const Trial& seed : seedFiles()) {
    if (seed.format == Format::VdirItem && item.empty()) item = seed.bytes;
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = item;
    ASSERT_NE(bytes.find(c.from), std::string::npos);
    bytes.replace(bytes.find(c.from), std::string(c.from).size(), c.to);
    TrialOutcome outcome = tryFile(Format::VdirItem, bytes, dir.prefix());
    EXPECT_FALSE(outcome.accepted);
    EXPECT_EQ(outcome.fault, "");
  }
}

TEST(LoaderTrials, DamagedFilesFromAFixedSeed) {
  test::TempDataDir dir;
  std::vector<Trial> seeds = seedFiles();
  int trialsOf[kFormatCount] = {};
  for (const Trial& seed : seeds) trialsOf[static_cast<int>(seed.format)] += kTrialsPerSeedFile;
  TrialReport report =
      runTrials(kSeed, kTrialsPerSeedFile * static_cast<int>(seeds.size()), dir.prefix());
  for (int format = 0; format < kFormatCount; ++format) {
    SCOPED_TRACE(formatName(static_cast<Format>(format)));
    // Both ways taken, so that the checks of each have run.
    EXPECT_GT(report.accepted[format], trialsOf[format] / 20);
    EXPECT_GT(report.refused[format], 0);
  }
  int shown = 0;
  for (const Finding& finding : report.findings) {
    if (++shown > 5) break;
    ADD_FAILURE() << formatName(finding.trial.format) << ": " << finding.fault << "\n  \""
                  << escaped(finding.trial.bytes) << "\"";
  }
  EXPECT_EQ(report.findings.size(), 0u);
}

}  // namespace
}  // namespace orvante::fuzz
