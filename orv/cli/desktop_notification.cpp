/*
 * Finds the session bus and sends one notification over it, through libsystemd functions opened at
 * run time. showNotification loads the function table, connects, asks the notification service for
 * its capabilities, and then sends Notify with the body escaped or plain according to the answer.
 * One BusCall carries the connection, the error and the reply through both calls, so the first
 * call's results must be released before the second is made. Failures travel back as text, and an
 * empty result means success.
 */
#include "orv/cli/desktop_notification.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <systemd/sd-bus.h>

#include <cstdlib>
#include <cstring>

namespace orvante {
namespace {

// sd-bus's functions, from libsystemd, loaded when a notification is shown:
// a run that shows none loads neither it nor the libraries it needs.
constexpr const char* kSystemdLibrary = "libsystemd.so.0";

// decltype does not evaluate its operand, so the header supplies each exact signature while these
// fields add no link-time reference to the library. A pointer added here needs its own lookup in
// loadSdBus, or it stays null.
struct SdBus {
  decltype(&::sd_bus_new) busNew = nullptr;
  decltype(&::sd_bus_set_address) setAddress = nullptr;
  decltype(&::sd_bus_set_bus_client) setBusClient = nullptr;
  decltype(&::sd_bus_start) start = nullptr;
  decltype(&::sd_bus_flush_close_unref) flushCloseUnref = nullptr;
  decltype(&::sd_bus_call_method) callMethod = nullptr;
  decltype(&::sd_bus_message_unref) messageUnref = nullptr;
  decltype(&::sd_bus_message_read_strv) messageReadStrv = nullptr;
  decltype(&::sd_bus_error_free) errorFree = nullptr;
  decltype(&::sd_bus_error_is_set) errorIsSet = nullptr;
};

// Function is deduced from the field passed in, so the address dlsym gives is cast to that field's
// own signature. A name the library lacks leaves the field null and gives false.
template <typename Function>
bool found(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(::dlsym(library, name));
  return function != nullptr;
}

// The functions, or why they cannot be had. The library stays loaded.
std::optional<SdBus> loadSdBus(std::string& why) {
  // RTLD_NOW resolves the library's undefined symbols at once, so a missing one fails here, where
  // it can be reported, and not at a later call. RTLD_LOCAL keeps its names out of the lookups of
  // libraries loaded afterwards.
  void* library = ::dlopen(kSystemdLibrary, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    why = ::dlerror();
    return std::nullopt;
  }
  SdBus sd;
  // The chain stops at the first name not found. No other dlsym call follows it, so the dlerror
  // text below is about that very name.
  if (found(library, "sd_bus_new", sd.busNew) &&
      found(library, "sd_bus_set_address", sd.setAddress) &&
      found(library, "sd_bus_set_bus_client", sd.setBusClient) &&
      found(library, "sd_bus_start", sd.start) &&
      found(library, "sd_bus_flush_close_unref", sd.flushCloseUnref) &&
      found(library, "sd_bus_call_method", sd.callMethod) &&
      found(library, "sd_bus_message_unref", sd.messageUnref) &&
      found(library, "sd_bus_message_read_strv", sd.messageReadStrv) &&
      found(library, "sd_bus_error_free", sd.errorFree) &&
      found(library, "sd_bus_error_is_set", sd.errorIsSet)) {
    return sd;
  }
  why = std::string(kSystemdLibrary) + " lacks sd-bus: " + ::dlerror();
  return std::nullopt;
}

constexpr const char* kNotificationsService = "org.freedesktop.Notifications";
constexpr const char* kNotificationsPath = "/org/freedesktop/Notifications";
constexpr const char* kNotificationsInterface = "org.freedesktop.Notifications";
constexpr const char* kBodyMarkupCapability = "body-markup";
constexpr const char* kSessionBusSocket = "/bus";
constexpr const char* kUnixPathAddress = "unix:path=";
constexpr std::uint32_t kNewNotification = 0;  // replaces_id: none
constexpr std::int32_t kServerTimeout = -1;    // expire_timeout: the service's own

// The bus connection and the call's error and reply, released on every path.
struct BusCall {
  // Held by reference: the table must outlive this object. In showNotification it is declared
  // first and therefore destroyed last.
  const SdBus& sd;
  sd_bus* bus = nullptr;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;

  explicit BusCall(const SdBus& functions) : sd(functions) {}
  // A copy would release the same reply, error and connection a second time.
  BusCall(const BusCall&) = delete;
  BusCall& operator=(const BusCall&) = delete;
  // sd-bus accepts null pointers and an unset error here, so this also holds when connect failed
  // early or no call was made. The last step sends what is still queued, closes the connection and
  // drops it.
  ~BusCall() {
    sd.messageUnref(reply);
    sd.errorFree(&error);
    sd.flushCloseUnref(bus);
  }

  // Readies the object for another call on the same connection. Unreferencing does not change our
  // pointer, so it is set to null by hand, or the destructor would release the message again;
  // errorFree resets the error itself.
  void clearReply() {
    sd.messageUnref(reply);
    reply = nullptr;
    sd.errorFree(&error);
  }
};

// sd-bus reports a failure as a negated errno value: -2 becomes strerror(2), the text for ENOENT.
std::string systemText(int negativeErrno) {
  return std::strerror(-negativeErrno);
}

// The text of a failed call: the bus's error, or the system's.
std::string callFailure(const BusCall& call, int result) {
  // An error with a name is more telling than the number, so it goes first. Its message may be
  // null, and then the name stands alone.
  if (call.sd.errorIsSet(&call.error)) {
    return std::string(call.error.name) +
           (call.error.message != nullptr ? std::string(": ") + call.error.message : "");
  }
  return systemText(result);
}

// The address and the client flag have to be set before start, as sd-bus refuses to change them on
// a started connection. The flag makes start introduce itself to a bus daemon, which must happen
// before calls to a named service. On failure the half-made connection stays in call.bus for the
// destructor to release.
int connect(BusCall& call, const std::string& address) {
  int result = call.sd.busNew(&call.bus);
  if (result < 0) return result;
  result = call.sd.setAddress(call.bus, address.c_str());
  if (result < 0) return result;
  result = call.sd.setBusClient(call.bus, 1);
  if (result < 0) return result;
  return call.sd.start(call.bus);
}

// Whether the service's capabilities, read from the reply, include markup
// in the body.
bool takesBodyMarkup(const SdBus& sd, sd_bus_message* reply) {
  char** capabilities = nullptr;
  // A reply that cannot be read, or one that yields no array, counts as a service without markup,
  // so the body is sent plain.
  if (sd.messageReadStrv(reply, &capabilities) < 0 || capabilities == nullptr) return false;
  bool markup = false;
  // The array and its strings belong to the caller once read. The loop therefore runs on after a
  // match, to free the remaining strings.
  for (char** capability = capabilities; *capability != nullptr; ++capability) {
    markup = markup || std::strcmp(*capability, kBodyMarkupCapability) == 0;
    std::free(*capability);
  }
  std::free(capabilities);
  return markup;
}

// Lines are joined with a newline between them. Escaping is applied to each line as it is added,
// and without markup the text goes out as it is, since such a service would show the entities
// literally.
std::string bodyText(const Notification& notification, bool markup) {
  std::string body;
  for (const std::string& line : notification.bodyLines) {
    if (!body.empty()) body += '\n';
    body += markup ? markupEscaped(line) : line;
  }
  return body;
}

}  // namespace

// A variable that is set but empty counts as unset. An address from the first variable is returned
// unchecked, so a stale one fails later, in connect. The fallback must be an existing socket: a
// runtime directory of /run/user/1000 gives unix:path=/run/user/1000/bus.
std::optional<std::string> sessionBusAddress(const EnvironmentLookup& environment) {
  if (std::optional<std::string> address = environment(kSessionBusVariable);
      address && !address->empty()) {
    return address;
  }
  std::optional<std::string> runtime = environment(kRuntimeDirVariable);
  if (!runtime || runtime->empty()) return std::nullopt;
  std::string socket = *runtime + kSessionBusSocket;
  struct stat status {};
  if (::stat(socket.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode)) return std::nullopt;
  return kUnixPathAddress + socket;
}

// One pass over the original characters, so the ampersand that begins an entity is not escaped
// again. The bytes of multibyte UTF-8 characters match none of the cases and pass through
// unchanged.
std::string markupEscaped(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

std::optional<std::string> showNotification(const std::string& busAddress,
                                            const Notification& notification) {
  std::string why;
  std::optional<SdBus> sd = loadSdBus(why);
  if (!sd) return "the session bus (" + busAddress + ") cannot be reached: " + why;
  BusCall call(*sd);
  if (int result = connect(call, busAddress); result < 0) {
    return "the session bus (" + busAddress + ") cannot be reached: " + systemText(result);
  }
  // The empty string is the signature of a call without arguments. This first call also shows
  // whether a service answers at all, which is why its failure has its own wording.
  int result =
      sd->callMethod(call.bus, kNotificationsService, kNotificationsPath, kNotificationsInterface,
                     "GetCapabilities", &call.error, &call.reply, "");
  if (result < 0) {
    return "no notification service answers on the session bus (" + callFailure(call, result) + ")";
  }
  const bool markup = takesBodyMarkup(*sd, call.reply);
  call.clearReply();
  // The body is kept in a named string because the call below takes a pointer into it. That call's
  // arguments are variadic and read by the signature: 0 is the length of the actions array, 1 the
  // number of hints, and the hint is its key, the variant's type y and one byte. A changed
  // signature needs changed arguments.
  const std::string body = bodyText(notification, markup);
  // Notify(app_name, replaces_id, app_icon, summary, body, actions, hints,
  // expire_timeout), the hints holding only the urgency.
  result = sd->callMethod(call.bus, kNotificationsService, kNotificationsPath,
                          kNotificationsInterface, "Notify", &call.error, &call.reply,
                          "susssasa{sv}i", notification.appName.c_str(), kNewNotification, "",
                          notification.summary.c_str(), body.c_str(), 0, 1, "urgency", "y",
                          static_cast<std::uint8_t>(notification.urgency), kServerTimeout);
  if (result < 0) {
    return "the notification service did not take the notification (" + callFailure(call, result) +
           ")";
  }
  return std::nullopt;
}

}  // namespace orvante
