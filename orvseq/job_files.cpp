/*
 * Loads both job files and rebuilds their bytes so that each job still points at its own function
 * after the slots are reordered. Reading keeps the current file as parsed jobs and the future file
 * as a raw image with its last record number. Both rebuilds work on copies, so the data read at
 * the start stays intact.
 */
#include "orvseq/job_files.h"

#include "shared/store/current_file.h"
#include "shared/store/data_dir.h"
#include "shared/store/future_file.h"
#include "shared/text/shown_value.h"

namespace orvante {

SequencedFiles readSequencedFiles(const std::string& prefix) {
  SequencedFiles files;
  files.current = readCurrentFileAsStored(dataPath(prefix, kCurrentFileName));
  std::string futurePath = dataPath(prefix, kFutureFileName);
  FutureFile future = FutureFile::open(futurePath);
  if (!future.hasVersionTag()) {
    throw FatalError(shownValue(futurePath) + ", record 1: the version tag \"" + kFutureVersionTag +
                     "\" is missing; the file is of another version or damaged.");
  }
  files.futureLastRecord = future.takeHeader().lastRecord;
  files.futureImage = readWholeFile(futurePath);
  return files;
}

std::string resequencedCurrentFile(const SequencedFiles& files, const SequenceTable& table,
                                   const std::string& systemDate, const std::string& systemTime) {
  SlotMap map = slotMapOf(table);
  CurrentJobs jobs = files.current;
  // Names and job slots must move together: if the function from slot 3 now stands in slot 1, its
  // name goes to slot 1 and jobs holding 3 get 1.
  for (int slot = 1; slot <= kStoredFunctions; ++slot) jobs.functions[slot] = table.at(slot).name;
  for (int record = 1; record <= jobs.count; ++record) {
    JobRecord& job = jobs.job(record);
    job.functionSlot = map(job.functionSlot);
  }
  return currentFileBytes(jobs, systemDate, systemTime, CurrentFileLayout::ColorsOnOneLine);
}

std::string resequencedFutureFile(const SequencedFiles& files, const SlotMap& map) {
  std::string image = files.futureImage;
  // The bound is inclusive; with a last record of 1 the loop does not run and the image is
  // returned unchanged.
  for (int n = kFirstFutureJobRecord; n <= files.futureLastRecord; ++n) {
    setFunctionSlotInImage(image, n, map(functionSlotInImage(image, n)));
  }
  return image;
}

}  // namespace orvante
