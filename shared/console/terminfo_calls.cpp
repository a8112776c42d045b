/*
 * Opens the terminfo library at run time with dlopen and copies the addresses of five of its
 * functions into a table. terminfoCalls keeps the table of kTerminfoLibrary in a function-local
 * static, while loadTerminfoCalls builds a new one for the library it is given. A failure leaves
 * as a std::runtime_error, so a table that is returned has no null entry.
 */
#include "shared/console/terminfo_calls.h"

#include <dlfcn.h>

#include <stdexcept>
#include <string>
#include <type_traits>

// Only for the calls' types, which the table must match.
#include <term.h>

namespace orvante {
namespace {

static_assert(std::is_same_v<decltype(TerminfoCalls::setupterm), decltype(&::setupterm)>);
static_assert(std::is_same_v<decltype(TerminfoCalls::tigetstr), decltype(&::tigetstr)>);
static_assert(std::is_same_v<decltype(TerminfoCalls::tigetnum), decltype(&::tigetnum)>);
static_assert(std::is_same_v<decltype(TerminfoCalls::tigetflag), decltype(&::tigetflag)>);
static_assert(std::is_same_v<decltype(TerminfoCalls::tiparm), decltype(&::tiparm)>);

std::string dlopenError() {
  const char* error = ::dlerror();
  return error != nullptr ? error : "no reason given";
}

// Closes the library before throwing, so the handle must not be used after a failure. Call is
// deduced from the table's field, which gives the cast the type compared with term.h above.
template <typename Call>
void lookUp(void* library, const char* libraryName, const char* name, Call& call) {
  call = reinterpret_cast<Call>(::dlsym(library, name));
  if (call == nullptr) {
    ::dlclose(library);
    throw std::runtime_error(std::string("the terminal library ") + libraryName + " lacks " + name);
  }
}

}  // namespace

const char* const kTerminfoLibrary = ORVANTE_TERMINFO_LIBRARY;

TerminfoCalls loadTerminfoCalls(const char* library) {
  // Loaded for the rest of the run: a library loaded before is given back.
  void* handle = ::dlopen(library, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    throw std::runtime_error(std::string("the terminal library ") + library +
                             " cannot be loaded: " + dlopenError());
  }
  TerminfoCalls calls{};
  lookUp(handle, library, "setupterm", calls.setupterm);
  lookUp(handle, library, "tigetstr", calls.tigetstr);
  lookUp(handle, library, "tigetnum", calls.tigetnum);
  lookUp(handle, library, "tigetflag", calls.tigetflag);
  lookUp(handle, library, "tiparm", calls.tiparm);
  return calls;
}

const TerminfoCalls& terminfoCalls() {
  // An initialiser that throws leaves the static unset, so the next call loads again.
  static const TerminfoCalls calls = loadTerminfoCalls(kTerminfoLibrary);
  return calls;
}

}  // namespace orvante
