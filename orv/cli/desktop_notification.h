// A desktop notification through the freedesktop Notifications interface
// (org.freedesktop.Notifications.Notify) on the user's session bus, with
// sd-bus. The session bus is the one DBUS_SESSION_BUS_ADDRESS names, else
// the socket $XDG_RUNTIME_DIR/bus; a server or cron has neither.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shared/settings/user_settings.h"

namespace orvante {

inline constexpr const char* kSessionBusVariable = "DBUS_SESSION_BUS_ADDRESS";
inline constexpr const char* kRuntimeDirVariable = "XDG_RUNTIME_DIR";

// The urgency hint's byte.
enum class Urgency : std::uint8_t { Low = 0, Normal = 1, Critical = 2 };

struct Notification {
  std::string appName;
  std::string summary;                 // UTF-8
  std::vector<std::string> bodyLines;  // UTF-8, one line each
  Urgency urgency = Urgency::Normal;
};

// The address of the session bus, nothing when there is none.
std::optional<std::string> sessionBusAddress(const EnvironmentLookup& environment);

// Shows the notification through the bus at address; nothing when it was
// shown, else why not (the bus could not be reached, or no notification
// service answered on it). The body is escaped for a service that takes
// markup in it.
std::optional<std::string> showNotification(const std::string& busAddress,
                                            const Notification& notification);

// The body as a service that reads markup in it must get it: &, < and >
// written as entities.
std::string markupEscaped(const std::string& text);

}  // namespace orvante
