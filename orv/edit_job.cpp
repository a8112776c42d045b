// Placeholder until this command is built.
#include "orv/edit_job.h"

namespace orvante {

Next editJob(OrvState&, int) {
  return Next::RedrawSameRows;
}

}  // namespace orvante
