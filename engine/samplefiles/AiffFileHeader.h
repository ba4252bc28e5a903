#pragma once

#include "engine/samplefiles/PcmLayout.h"

#include <optional>

namespace vxm
{
/** The header of an AIFF or AIFF-C file, walked once: its COMM chunk and
    where its SSND audio is, checked against what JUCE's reader can read and
    the file holds. */
struct AiffFileHeader
{
    /** The audio's layout, or nothing with why in `problem`. */
    static std::optional<PcmLayout> read (juce::InputStream& input, juce::String& problem);
};

} // namespace vxm
