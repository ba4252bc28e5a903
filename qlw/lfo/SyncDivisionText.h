#pragma once

#include <juce_core/juce_core.h>

namespace qlw::Legacy
{
/** The text of a tempo-synced position on the 96 sync divisions, as the LFO speed
    and the send delay's time show it when synced. `position` runs from 0 to 96
    (already scaled, in single precision): its whole part modulo 32, plus one, is
    the length in sixteenth notes, written as a reduced fraction of a whole note
    ("5/8", "1 bar", "2 bars"); the second third of the range is marked " Triplet"
    and the last third " Dotted". */
juce::String syncDivisionText (float position);
} // namespace qlw::Legacy
