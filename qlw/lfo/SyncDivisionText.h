#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace qlw::Legacy
{
/** The text of a tempo-synced position on the 96 sync divisions, as the LFO speed
    and the send delay's time show it when synced. `position` runs from 0 to 96
    (already scaled, in single precision): its whole part modulo 32, plus one, is
    the length in sixteenth notes, written as a reduced fraction of a whole note
    ("5/8", "1 bar", "2 bars"); the second third of the range is marked " Triplet"
    and the last third " Dotted". */
juce::String syncDivisionText (float position);

/** The position in the middle of the division that `text` names, so that
    syncDivisionText gives the same text back: "5/8", "1 bar Triplet",
    "2 bars dotted" (case and spacing as typed). A fraction must come to a whole
    number of sixteenths, 1 to 32 ("2/16" reads as "1/8"). Nothing for any other text. */
std::optional<float> syncPositionFromText (const juce::String& text);
} // namespace qlw::Legacy
