// The one function orvsync.so shows: the table of the merge's functions,
// which orv looks up when it loads the module (orv/sync_loader.cpp).
#include "orv/sync_module.h"

extern "C" __attribute__((visibility("default"))) const orvante::SyncModule* orvanteSyncModule() {
  return &orvante::syncModule();
}
