#pragma once

// What the round-trip fuzz target holds the instrument to: a document the
// reader accepts, once the instrument has saved it as a preset file and as a
// host state, is accepted again from each and loads to the same document.
// Whatever the instrument writes, it must read back.

#include "tests/fuzz/FuzzChecks.h"

namespace vxmfuzz
{
/** The document a processor holds, as the instrument writes it, less the
    marks of samples that failed to load: those come from the disk, later. */
inline juce::String documentOf (VexmoreAudioProcessor& processor)
{
    auto document = processor.createStateXml (false);
    if (auto* samples = document->getChildByName (vxm::IDs::SampleList.toString()))
        for (auto* row : samples->getChildIterator())
            row->removeAttribute (vxm::IDs::load_error.toString());

    return document->toString();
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

        const auto loaded = documentOf (reader);

        // A document no preset file could hold is refused before anything is
        // written, with the reason; the host state must still come back.
        auto saved = folder.getChildFile ("saved.xml");
        saved.deleteFile();
        const auto savedAsPreset = reader.savePreset (saved, false);
        if (! savedAsPreset && reader.getLastSaveProblem().isEmpty())
            return "an accepted document could not be saved as a preset file";
        if (! savedAsPreset && saved.exists())
            return "a preset the instrument refused to save was written";

        juce::MemoryBlock state;
        reader.getStateInformation (state);

        if (savedAsPreset)
        {
            if (! fromFile.loadPresetFile (saved))
                return "the preset file the instrument saved is refused: " + fromFile.getLastLoadProblem();

            if (const auto again = documentOf (fromFile); again != loaded)
                return "the preset file the instrument saved loads to another document" + firstDifference (loaded, again);
        }

        if (! fromState.restoreHostState (state.getData(), (int) state.getSize()))
            return "the host state the instrument saved is refused: " + fromState.getLastLoadProblem();

        if (const auto again = documentOf (fromState); again != loaded)
            return "the host state the instrument saved loads to another document" + firstDifference (loaded, again);

        return {};
    }

private:
    const juce::File folder { scratchFolder ("vexmore-round-trip-fuzz") };
    const juce::File input { folder.getChildFile ("input.xml") };
    VexmoreAudioProcessor reader, fromFile, fromState;
};

} // namespace vxmfuzz
