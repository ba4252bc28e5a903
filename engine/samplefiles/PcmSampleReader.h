#pragma once

#include "engine/samplefiles/PcmLayout.h"
#include "engine/samplefiles/SampleFileReader.h"

#include <memory>

namespace vxm
{
/** A WAV or AIFF file's checked audio, read by JUCE's reader. That reader
    trusts every header field and walks chunks by its own rules, so it never
    sees the file's own header: it is handed a plain header written from the
    layout the header walk checked, followed by the audio bytes alone. */
class PcmSampleReader final : public SampleFileReader
{
public:
    /** The reader of the file's audio as the layout places it; nullptr with
        why in `problem` only where JUCE's reader refuses the plain header. */
    static std::unique_ptr<SampleFileReader> open (std::unique_ptr<juce::InputStream> input, const PcmLayout& layout,
                                                   juce::String& problem);

    int readNext (juce::AudioBuffer<float>& destination, int startFrame, int numFrames) override;

private:
    explicit PcmSampleReader (std::unique_ptr<juce::AudioFormatReader> reader);

    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::int64 position = 0;
};

} // namespace vxm
