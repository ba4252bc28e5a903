#pragma once

#include <cmath>

namespace qlw::Utils
{

// Playback-speed ratio of a note relative to note 60: 2^((note - 60) / 12).
// Inline: under a vibrato every voice asks for it once a sample.
inline double noteToRatio (double note)
{
    return std::exp2 ((note - 60.0) / 12.0);
}

} // namespace qlw::Utils
