#pragma once

// What the round-trip fuzz target holds the instrument to: a document the
// reader accepts, once its samples have loaded (the missing ones marked), is
// saved by the instrument as a preset file, as a host state and as preset
// text, and each is accepted again and loads to the same document, marks and
// all. Whatever the instrument writes, it must read back.

#include "tests/fuzz/FuzzChecks.h"

namespace vxmfuzz
{
/** The document a processor holds, as the instrument writes it. */
juce::String documentOf (VexmoreAudioProcessor& processor);

class RoundTripRig
{
public:
    Finding check (const void* data, size_t size);

private:
    const juce::File folder { scratchFolder ("vexmore-round-trip-fuzz") };
    const juce::File input { folder.getChildFile ("input.xml") };
    VexmoreAudioProcessor reader, fromFile, fromState, fromText;
};

} // namespace vxmfuzz
