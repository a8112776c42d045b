// A disk call made to fail for as long as the object lives, through the
// disk layer's seam (shared/store/disk_calls.h).
#pragma once

#include "shared/store/disk_calls.h"

namespace orvante::test {

class DiskFault {
 public:
  // The nth call of the kind from now fails with err.
  DiskFault(DiskCall call, long nth, int err) { failDiskCall(call, nth, err); }
  ~DiskFault() { clearDiskCallFaults(); }
  DiskFault(const DiskFault&) = delete;
  DiskFault& operator=(const DiskFault&) = delete;

  // Whether the call was reached (and failed).
  bool made() const { return diskCallFailed(); }
};

}  // namespace orvante::test
