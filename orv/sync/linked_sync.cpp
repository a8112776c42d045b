// The merge's table where the merge is linked in: the module itself, the
// tests and the benchmarks (orv loads it: orv/sync_loader.cpp).
#include "orv/cli/job_import.h"
#include "orv/sync/vdir_sync.h"
#include "orv/sync_module.h"
#include "shared/suite_version.h"

namespace orvante {

const SyncModule& syncModule() {
  static constexpr SyncModule kLinked{kSuiteVersion, mergeFromCommandLine,  mergeInSession,
                                      syncInSession, importFromCommandLine, importInSession};
  return kLinked;
}

}  // namespace orvante
