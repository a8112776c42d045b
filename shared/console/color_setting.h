// Whether the screens are drawn in colour: the one place the choice is made
// (NO_COLOR set and not empty asks for none, as no-color.org has it; else the
// config file's "color = never"). Without colour the screens keep their attributes:
// reverse video for the bars and marked choices, bold where a colour told
// text apart.
#pragma once

namespace orvante {

bool colorWanted();

}  // namespace orvante
