#include "console/color_setting.h"

#include "user_settings.h"

namespace orvante {

bool colorWanted() {
  // NO_COLOR (set and not empty), else the config file's color key.
  return colorSetting() != ColorSetting::Never;
}

}  // namespace orvante
