#pragma once

#include "engine/samplefiles/PcmLayout.h"

#include <optional>

namespace vxm
{
/** The header of a WAV or RF64 file, walked once: its format chunk and where
    its audio is, checked against what JUCE's reader can read and the file
    holds. */
struct WavFileHeader
{
    /** The audio's layout, or nothing with why in `problem`. */
    static std::optional<PcmLayout> read (juce::InputStream& input, juce::String& problem);
};

} // namespace vxm
