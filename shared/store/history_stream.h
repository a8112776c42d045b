// HISTORY.OVT read through from start to end without the reservation, a
// block of records at a time: the memory a reading holds stays the same
// whatever the history's size (orvhist --export, orv --find).
#pragma once

#include <functional>
#include <string>

#include "shared/store/history_file.h"

namespace orvante {

// Records read at a time.
inline constexpr int kHistoryRecordsPerRead = 256;

// A header that names more records than the file holds: the records it
// names (the header's last record number) and those the file holds, a last
// one cut short counted in (record 1, the header, among them).
using HistoryShortfall = std::function<void(int named, int held)>;

// Gives each job record of the history file to take, in file order (record
// 2 first), as it is read; a missing file holds none, and a last record cut
// short is read with spaces for what it lacks. When the header names more
// records than the file holds, shortfall is told before any record is given
// and the records held are given. Throws FatalError naming the file when it
// cannot be read; a header that cannot be used is refused before any record
// is given.
void streamHistoryRecords(const std::string& path,
                          const std::function<void(const HistoryRecord&)>& take,
                          const HistoryShortfall& shortfall = {});

}  // namespace orvante
