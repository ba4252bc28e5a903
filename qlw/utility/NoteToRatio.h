#pragma once

namespace qlw::Utils
{

// Playback-speed ratio of a note relative to note 60: 2^((note - 60) / 12).
double noteToRatio (double note);

} // namespace qlw::Utils
