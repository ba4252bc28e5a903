#pragma once

#include <juce_core/juce_core.h>

namespace vxm
{
/** The folder of the factory pack and the user's skins (not created here).
    Below the editor and the processor, so both can find the pack's files. */
juce::File getContentFolder();

/** The factory pack's samples: what the sample browser lists, and what a
    document stores as "{{sample_folder}}". */
juce::File getFactorySampleFolder();
} // namespace vxm
