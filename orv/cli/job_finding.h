// orv --find TEXT: the current, future and history jobs whose description
// holds the text, whatever the case of its letters (those of code page 437
// too: "é" finds "É"), one row each with its kind, function and dates: the
// current jobs first in the saved list order, then the future jobs by date,
// then the history newest first (from its last record back, as orvhist
// lists it). Reading only, like --list: no reservation; the history is read
// through a block at a time, and only the jobs found are kept.
#pragma once

#include <string>
#include <string_view>

#include "shared/command_line.h"

namespace orvante {

// Whether descriptions hold a text, compared in code page 437 with both in
// lower case.
class DescriptionMatch {
 public:
  // text: code page 437 bytes, not empty.
  explicit DescriptionMatch(std::string_view text);
  // description: as a file holds it (code page 437, trailing blanks ignored).
  bool operator()(std::string_view description) const;

 private:
  std::string lowered_;
};

// The command: --find TEXT [--format text|csv|json].
int findJobsFromCommandLine(const ParsedOptions& options, CommandContext& context);

}  // namespace orvante
