// The two job files as the sequencer reads them at its start and writes
// them back in a new slot order.
#pragma once

#include <string>

#include "orvseq/sequence_table.h"
#include "shared/store/current_jobs.h"

namespace orvante {

struct SequencedFiles {
  CurrentJobs current;      // CURDAT.OVT, every record as stored, removed ones too
  std::string futureImage;  // FUTDAT.OVT, every byte
  int futureLastRecord = 1;
};

// Reads both files of the data directory named by prefix. Throws FatalError
// naming the file and the fault, as orv would refuse them: a damaged or
// missing CURDAT.OVT, a FUTDAT.OVT that is missing, lacks "V4" or has a
// header orv does not accept.
SequencedFiles readSequencedFiles(const std::string& prefix);

// CURDAT.OVT for the table's slot order: the header with the date and time
// given and the count and order as read, the colours on one line followed by
// the first name, the names in their slots, every record in its old place
// with its function slot mapped.
std::string resequencedCurrentFile(const SequencedFiles& files, const SequenceTable& table,
                                   const std::string& systemDate, const std::string& systemTime);
// FUTDAT.OVT with the function slot of every record 2..lastRecord mapped,
// deleted ones included; the header and every other byte as read.
std::string resequencedFutureFile(const SequencedFiles& files, const SlotMap& map);

}  // namespace orvante
