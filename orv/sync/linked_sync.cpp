// The merge's table where the merge is linked in: the module itself, the
// tests and the benchmarks (orv loads it: orv/sync_loader.cpp).
#include "orv/sync/vdir_sync.h"
#include "orv/sync_module.h"
#include "shared/suite_version.h"

namespace orvante {

const SyncModule& syncModule() {
  static constexpr SyncModule kLinked{kSuiteVersion, mergeFromCommandLine, mergeInSession};
  return kLinked;
}

}  // namespace orvante
