#pragma once

// What the content-pack fuzz target holds the unpacker to, for any bytes the
// server might send as the pack:
//  - a refused pack leaves every file of the content folder as it was, byte
//    for byte, and the user's own files with them;
//  - refused or installed, nothing is left beside the content folder (the
//    unpacker's working folders) and nothing is written outside it;
//  - an installed pack holds its version file and every file it lists, none
//    of them lost on the way.

#include <juce_core/juce_core.h>

namespace vxmfuzz
{
class ContentPackRig
{
public:
    ContentPackRig();
    ~ContentPackRig();

    juce::String checkPack (const void* data, size_t size);

private:
    const juce::File root;
    const juce::File content = root.getChildFile ("content");
    const juce::File archive = root.getChildFile ("pack.zip");
};
} // namespace vxmfuzz
