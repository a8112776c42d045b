// Placeholder until this command is built.
#include "orv/remove_job.h"

namespace orvante {

Next removeJob(OrvState&, int) {
  return Next::RedrawSameRows;
}

}  // namespace orvante
