// orv's merge with a vdir, loaded on the first call: orvsync.so beside the
// program (the build tree), else in the suite's folder of the libraries
// installed with it (ORVANTE_SYNC_MODULE_DIR, from the program's folder).
// Linked into orv alone (see orv/sync_module.h).
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "orv/sync_module.h"
#include "shared/store/data_dir.h"
#include "shared/suite_version.h"

namespace orvante {
namespace {

// The folder of the running program, empty when it cannot be told.
std::string programFolder() {
  char path[PATH_MAX];
  ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return "";
  std::string program(path, static_cast<std::size_t>(length));
  return program.substr(0, program.rfind('/'));
}

const SyncModule& loadedFrom(const std::string& path) {
  // A module loaded before is given back as it is: it is loaded once.
  void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    throw FatalError(std::string("the merge with a vdir cannot be loaded: ") + ::dlerror());
  }
  auto entry = reinterpret_cast<SyncModuleEntry>(::dlsym(module, kSyncModuleEntry));
  if (!entry) throw FatalError(path + " is not orv's merge with a vdir");
  const SyncModule& table = *entry();
  if (std::string(table.suiteVersion) != kSuiteVersion) {
    throw FatalError(path + " is of ORVANTE " + table.suiteVersion + ", orv of " + kSuiteVersion +
                     ": install the two together");
  }
  return table;
}

}  // namespace

const SyncModule& syncModule() {
  std::string folder = programFolder();
  const std::string places[] = {folder + "/" + kSyncModuleFile,
                                folder + "/" + ORVANTE_SYNC_MODULE_DIR + "/" + kSyncModuleFile};
  for (const std::string& path : places) {
    if (::access(path.c_str(), F_OK) == 0) return loadedFrom(path);
  }
  throw FatalError(std::string("the merge with a vdir (") + kSyncModuleFile +
                   ") is missing: it is neither beside orv nor in " + places[1]);
}

}  // namespace orvante
