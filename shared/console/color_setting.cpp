#include "shared/console/color_setting.h"

#include "shared/settings/user_settings.h"

namespace orvante {

bool colorWanted() {
  // NO_COLOR (set and not empty), else the config file's color key.
  return colorSetting() != ColorSetting::Never;
}

}  // namespace orvante
