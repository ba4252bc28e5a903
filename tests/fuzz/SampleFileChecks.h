#pragma once

// What the sample fuzz target holds the loader to: each format's header walk
// and the reader behind it, run together on the same bytes, as the sample
// cache runs them. The unit tests replay the seed corpus and every stored finding.
//
//  - A refusal gives its reason, on opening or as the reader reads.
//  - An accepted file has a channel count and rate the voices can play, and
//    claims no more frames than its bytes can carry by its format's rules.
//  - Reading it from its start, slice after slice as the cache reads it,
//    stays inside the memory the sanitizers watch, and reads no more frames
//    than were asked for nor than it claims.

#include <juce_core/juce_core.h>

namespace vxmfuzz
{
/** The bytes opened as a file of each format the cache reads, as if its
    extension named that format. */
juce::String checkSampleFile (const void* data, size_t size);

} // namespace vxmfuzz
