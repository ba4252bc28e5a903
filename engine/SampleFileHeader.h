#pragma once

#include <juce_core/juce_core.h>

namespace vxm
{
/** Reads the format fields of a WAV or AIFF file's header by hand, before any
    JUCE reader is made for it. JUCE's readers trust these fields: a rate or
    byte rate chosen to divide INT_MIN by -1 kills the process, and a frame
    wider than the reader's own buffer makes it read zero frames per pass for
    ever. Files of other formats pass; their readers are checked once made.

    Loader thread; touches nothing shared. */
class SampleFileHeader
{
public:
    /** The most channels a sample file may have. */
    static constexpr int maxChannels = 64;
    static constexpr int minSampleRate = 8000;
    static constexpr int maxSampleRate = 768000;

    /** Empty when the file's header may be handed to JUCE's readers, else why not. */
    static juce::String check (const juce::File& file);

private:
    static juce::String checkWav (juce::InputStream& input, juce::int64 fileSize);
    static juce::String checkAiff (juce::InputStream& input, juce::int64 fileSize);
    static juce::String checkFormat (int channels, double sampleRate);
};

} // namespace vxm
