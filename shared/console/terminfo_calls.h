// The calls of the terminfo library (libtinfo) that the terminal backend
// and the frame writer make, through one table. The library is not linked:
// it is loaded when a terminal screen starts, so that a run that only
// prints and ends (orv --list, orv --add) never maps it.
#pragma once

namespace orvante {

struct TerminfoCalls {
  int (*setupterm)(const char* term, int fd, int* error);
  char* (*tigetstr)(const char* name);
  int (*tigetnum)(const char* name);
  int (*tigetflag)(const char* name);
  char* (*tiparm)(const char* capability, ...);
};

// The soname of the terminfo library the build was made against.
extern const char* const kTerminfoLibrary;

// The calls of the library named, loaded now. Throws std::runtime_error,
// naming the library, when it cannot be loaded or lacks one of them.
TerminfoCalls loadTerminfoCalls(const char* library);

// The calls of kTerminfoLibrary, loaded on the first call and kept for the
// rest of the run; throws as loadTerminfoCalls does (and tries again on the
// next call).
const TerminfoCalls& terminfoCalls();

}  // namespace orvante
