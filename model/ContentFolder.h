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

/** "Samples"/"Silence.wav" in the content folder: the pack's marker, and the
    sample of the add-samples menu's "Silence" row, which plays silence whether
    the pack put the file there or not (the sample cache stands in for it). */
juce::File getSilenceSample();
} // namespace vxm
