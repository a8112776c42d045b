#include "orv/cli/desktop_notification.h"

#include <sys/stat.h>
#include <systemd/sd-bus.h>

#include <cstdlib>
#include <cstring>

namespace orvante {
namespace {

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
  sd_bus* bus = nullptr;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;

  BusCall() = default;
  BusCall(const BusCall&) = delete;
  BusCall& operator=(const BusCall&) = delete;
  ~BusCall() {
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    sd_bus_flush_close_unref(bus);
  }

  void clearReply() {
    sd_bus_message_unref(reply);
    reply = nullptr;
    sd_bus_error_free(&error);
  }
};

std::string systemText(int negativeErrno) {
  return std::strerror(-negativeErrno);
}

// The text of a failed call: the bus's error, or the system's.
std::string callFailure(const BusCall& call, int result) {
  if (sd_bus_error_is_set(&call.error)) {
    return std::string(call.error.name) +
           (call.error.message != nullptr ? std::string(": ") + call.error.message : "");
  }
  return systemText(result);
}

int connect(BusCall& call, const std::string& address) {
  int result = sd_bus_new(&call.bus);
  if (result < 0) return result;
  result = sd_bus_set_address(call.bus, address.c_str());
  if (result < 0) return result;
  result = sd_bus_set_bus_client(call.bus, 1);
  if (result < 0) return result;
  return sd_bus_start(call.bus);
}

// Whether the service's capabilities, read from the reply, include markup
// in the body.
bool takesBodyMarkup(sd_bus_message* reply) {
  char** capabilities = nullptr;
  if (sd_bus_message_read_strv(reply, &capabilities) < 0 || capabilities == nullptr) return false;
  bool markup = false;
  for (char** capability = capabilities; *capability != nullptr; ++capability) {
    markup = markup || std::strcmp(*capability, kBodyMarkupCapability) == 0;
    std::free(*capability);
  }
  std::free(capabilities);
  return markup;
}

std::string bodyText(const Notification& notification, bool markup) {
  std::string body;
  for (const std::string& line : notification.bodyLines) {
    if (!body.empty()) body += '\n';
    body += markup ? markupEscaped(line) : line;
  }
  return body;
}

}  // namespace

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
  BusCall call;
  if (int result = connect(call, busAddress); result < 0) {
    return "the session bus (" + busAddress + ") cannot be reached: " + systemText(result);
  }
  int result =
      sd_bus_call_method(call.bus, kNotificationsService, kNotificationsPath,
                         kNotificationsInterface, "GetCapabilities", &call.error, &call.reply, "");
  if (result < 0) {
    return "no notification service answers on the session bus (" + callFailure(call, result) + ")";
  }
  const bool markup = takesBodyMarkup(call.reply);
  call.clearReply();
  const std::string body = bodyText(notification, markup);
  // Notify(app_name, replaces_id, app_icon, summary, body, actions, hints,
  // expire_timeout), the hints holding only the urgency.
  result = sd_bus_call_method(call.bus, kNotificationsService, kNotificationsPath,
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
