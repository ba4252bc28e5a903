// Writes the seed documents of the fuzz corpora, as the processor itself saves
// them. Run it again when the document changes shape:
//   tests/run-isolated.sh build-asan/tests/fuzz/fuzz_make_corpus tests/fuzz/corpus

#include "tests/fuzz/FuzzChecks.h"

#include <BinaryData.h>

#include <iostream>

namespace
{
bool writeHostState (VexmoreAudioProcessor& processor, const juce::File& file)
{
    const auto state = vxmfuzz::stateBytes (processor);
    return file.replaceWithData (state.getData(), state.getSize());
}

bool writePreset (VexmoreAudioProcessor& processor, bool withSamples, const juce::File& file)
{
    juce::TemporaryFile scratch;
    const auto folder = scratch.getFile();
    if (! folder.createDirectory())
        return false;

    auto saved = folder.getChildFile (file.getFileNameWithoutExtension() + ".xml");
    const bool written = processor.savePreset (saved, withSamples) && saved.copyFileTo (file);
    folder.deleteRecursively();
    return written;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: fuzz_make_corpus <corpus folder>\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    const auto corpus = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    const auto hostStates = corpus.getChildFile ("host_state");
    const auto presets = corpus.getChildFile ("preset_text");
    const auto layouts = corpus.getChildFile ("layout");

    for (const auto& folder : { hostStates, presets, layouts })
        if (! folder.createDirectory())
            return 1;

    bool ok = true;
    {
        VexmoreAudioProcessor fresh;
        ok = ok && writeHostState (fresh, hostStates.getChildFile ("fresh.state"));
        ok = ok && writePreset (fresh, false, presets.getChildFile ("fresh.xml"));
    }
    {
        VexmoreAudioProcessor example;
        vxmfuzz::buildExampleDocument (example);
        ok = ok && writeHostState (example, hostStates.getChildFile ("example.state"));
        ok = ok && writePreset (example, false, presets.getChildFile ("example.xml"));
        ok = ok && writePreset (example, true, presets.getChildFile ("example-bundle.xml"));
    }

    ok = ok && layouts.getChildFile ("default.data").replaceWithData (BinaryData::layout_data, (size_t) BinaryData::layout_dataSize);

    if (! ok)
        std::cerr << "could not write the corpus below " << corpus.getFullPathName() << "\n";

    return ok ? 0 : 1;
}
