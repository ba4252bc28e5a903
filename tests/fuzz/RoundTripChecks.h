#pragma once

// What the round-trip fuzz target holds the instrument to: a document the
// reader accepts, once its samples have loaded (the missing ones marked), is
// saved by the instrument as a preset file, as a host state and as preset
// text, and each is accepted again and loads to the same document, marks and
// all. Whatever the instrument writes, it must read back.

#include "tests/common/SettledLoads.h"
#include "tests/fuzz/FuzzChecks.h"

namespace vxmfuzz
{
/** The document a processor holds, as the instrument writes it. */
inline juce::String documentOf (VexmoreAudioProcessor& processor)
{
    return processor.createStateXml (false)->toString();
}

/** The first line where two documents differ. */
inline juce::String firstDifference (const juce::String& expected, const juce::String& actual)
{
    const auto a = juce::StringArray::fromLines (expected);
    const auto b = juce::StringArray::fromLines (actual);
    for (int i = 0; i < juce::jmax (a.size(), b.size()); ++i)
        if (a[i] != b[i])
            return "\n  expected: " + a[i].trim().substring (0, 300) + "\n  actual:   " + b[i].trim().substring (0, 300);

    return {};
}

class RoundTripRig
{
public:
    Finding check (const void* data, size_t size)
    {
        if (! writeBytes (input, data, size))
            return "the input file could not be written";

        if (! reader.loadPresetFile (input))
            return {};

        // As a host saves it: once the samples it names have loaded or failed.
        if (! vxmtest::settleSampleLoads())
            return "the samples of an accepted document never finished loading";
        const auto loaded = documentOf (reader);

        // A document the reader accepts is one every save of it can hold.
        auto saved = folder.getChildFile ("saved.xml");
        saved.deleteFile();
        if (! reader.savePreset (saved, false))
            return "an accepted document could not be saved as a preset file: " + reader.getLastSaveProblem();

        juce::MemoryBlock state;
        reader.getStateInformation (state);

        if (! fromFile.loadPresetFile (saved))
            return "the preset file the instrument saved is refused: " + fromFile.getLastLoadProblem();
        if (! fromState.restoreHostState (state.getData(), (int) state.getSize()))
            return "the host state the instrument saved is refused: " + fromState.getLastLoadProblem();
        if (! fromText.loadPresetText (reader.getStateAsText(), true))
            return "the preset text the instrument wrote is refused: " + fromText.getLastLoadProblem();

        if (! vxmtest::settleSampleLoads())
            return "the samples of a saved document never finished loading";

        if (const auto again = documentOf (fromFile); again != loaded)
            return "the preset file the instrument saved loads to another document" + firstDifference (loaded, again);

        if (const auto again = documentOf (fromState); again != loaded)
            return "the host state the instrument saved loads to another document" + firstDifference (loaded, again);

        if (const auto again = documentOf (fromText); again != loaded)
            return "the preset text the instrument wrote loads to another document" + firstDifference (loaded, again);

        return {};
    }

private:
    const juce::File folder { scratchFolder ("vexmore-round-trip-fuzz") };
    const juce::File input { folder.getChildFile ("input.xml") };
    VexmoreAudioProcessor reader, fromFile, fromState, fromText;
};

} // namespace vxmfuzz
