#pragma once

// What the sample fuzz target holds the loader to: the header check and the
// reader behind it, run together on the same bytes, as the sample cache runs
// them. The unit tests replay the seed corpus and every stored finding.
//
//  - A refusal gives its reason.
//  - An accepted file has a channel count and rate the voices can play, and
//    claims no more frames than its bytes can carry by its format's rules.
//  - Reading its first and last frames, as the cache's slices do, stays
//    inside the memory the sanitizers watch.

#include "engine/SampleFileHeader.h"

namespace vxmfuzz
{
/** Opens the bytes as a file of each format the cache reads would be, as
    if it had that format's extension. */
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
