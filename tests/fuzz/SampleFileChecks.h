#pragma once

// What the sample fuzz target holds the loader to: the header check and the
// reader behind it, run together on the same bytes, as the sample cache runs
// them. The unit tests replay the seed corpus and every stored finding.
//
//  - A refusal gives its reason.
//  - An accepted file has a channel count and rate the voices can play, and
//    claims no more frames than its bytes can carry by its format's rules.
//  - Reading it from its start, slice after slice as the cache reads it
//    (never seeking), stays inside the memory the sanitizers watch.

#include "engine/SampleCache.h"
#include "engine/SampleFileHeader.h"

#include <algorithm>

namespace vxmfuzz
{
/** Opens the bytes as a file of the format, as the cache opens a file whose
    extension names it, and reads its frames as the cache does, up to the
    first 2^18 (a fuzz input holds far fewer; past its audio a slice only
    asks the decoder once for more). */
inline juce::String checkSampleFileAs (juce::AudioFormat& format, const void* data, size_t size)
{
    using Header = vxm::SampleFileHeader;
    juce::String problem;
    auto input = std::make_unique<juce::MemoryInputStream> (data, size, true);
    const auto mostFlacFrames = Header::mostFramesOfFlac (*input);
    const auto reader = Header::openReader (std::unique_ptr<juce::InputStream> (std::move (input)), format, problem);
    const auto name = format.getFormatName();

    if (reader == nullptr)
        return problem.isEmpty() ? "a " + name + " was refused without a reason" : juce::String();

    if (reader->numChannels < 1 || reader->numChannels > (unsigned int) Header::maxChannels
        || ! (reader->sampleRate >= Header::minSampleRate && reader->sampleRate <= Header::maxSampleRate))
        return "an accepted " + name + " has " + juce::String (reader->numChannels) + " channels at "
               + juce::String (reader->sampleRate) + " Hz";

    // WAV and AIFF: every frame in the file's own bytes; the rest by their rules.
    const auto uncompressed = dynamic_cast<juce::WavAudioFormat*> (&format) != nullptr
                              || dynamic_cast<juce::AiffAudioFormat*> (&format) != nullptr;
    const auto frameBytes = std::max<juce::int64> (1, (juce::int64) (reader->numChannels * reader->bitsPerSample / 8));
    const auto mostFrames = uncompressed ? (juce::int64) size / frameBytes
                            : dynamic_cast<juce::FlacAudioFormat*> (&format) != nullptr ? mostFlacFrames
                                                                                          : Header::mostFramesOfOggVorbis ((juce::int64) size);

    if (reader->lengthInSamples < 0 || reader->lengthInSamples > std::min (mostFrames, Header::maxFrames))
        return "a " + juce::String (size) + "-byte " + name + " claims " + juce::String (reader->lengthInSamples) + " frames";

    constexpr juce::int64 mostFramesRead = 1 << 18;
    constexpr int slice = vxm::SampleCache::framesPerSlice;
    juce::AudioBuffer<float> buffer (2, slice); // the cache's, whatever the file's channels
    const auto framesRead = std::min (reader->lengthInSamples, mostFramesRead);

    for (juce::int64 position = 0; position < framesRead; position += slice)
        reader->read (&buffer, 0, (int) std::min<juce::int64> (slice, framesRead - position), position, true, true);

    return {};
}

/** The bytes opened as a file of each format the cache reads, as if its
    extension named that format. */
inline juce::String checkSampleFile (const void* data, size_t size)
{
    static juce::AudioFormatManager formats;
    if (formats.getNumKnownFormats() == 0)
        formats.registerBasicFormats();

    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
        if (auto finding = checkSampleFileAs (*formats.getKnownFormat (i), data, size); finding.isNotEmpty())
            return finding;

    return {};
}

} // namespace vxmfuzz
