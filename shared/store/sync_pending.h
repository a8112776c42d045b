// ORVSYNC.PND, the vdir writes a merge decided and has not yet made: written
// in the same change of the journal as the data files, the sync state and
// the identities the merge changed, so that once the change is decided the
// merge is decided whole. The items are then written (or removed) in the
// vdir and the file goes. A merge that finds the file (a run stopped on the
// way) makes its writes first, in the vdir the settings name; an item found
// changed since the merge read it (vdirsyncer at work in between) is left as
// it now is, and the merge then takes it as changed there.
//
// The file is CR LF text: a first line "ORVPEND 1", then one entry per item:
// "WRITE name before length", a line of length bytes (the item's new text)
// and a CR LF; or "REMOVE name before". The name is the item's file name in
// the vdir (a plain name ending in ".ics"), its blanks, "%" and bytes above
// "~" written as %XX; before is the fingerprint (16 hex
// digits) of the bytes the item held when the merge read it, or "-" when
// there was none.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvante {

inline constexpr const char* kSyncPendingFileName = "ORVSYNC.PND";

struct PendingItem {
  std::string fileName;
  bool removal = false;
  std::optional<std::uint64_t> before;  // nothing: the item was not there
  std::string bytes;                    // the new text of a write

  bool operator==(const PendingItem&) const = default;
};

// A name a vdir item may have: one plain name ending in ".ics", with no "/",
// no control byte and no leading "." (so neither "." nor "..").
bool isPlainItemName(std::string_view name);

std::string pendingItemsBytes(const std::vector<PendingItem>& items);
// The entries; nothing when the bytes are no such file or name an item by
// anything but a plain name.
std::optional<std::vector<PendingItem>> decodePendingItems(std::string_view bytes);

}  // namespace orvante
