/*
 * Loads an input into one processor, has it write the document in three forms, loads each form
 * into a processor of its own and compares the resulting documents as text. Separate processors
 * let the three loads settle together and keep one form's result from covering for another's. The
 * processors live on between inputs, so each comparison relies on a load replacing what the last
 * input left.
 */
#include "tests/fuzz/RoundTripChecks.h"
#include "tests/fuzz/FuzzTarget.h"

#include "tests/common/SettledLoads.h"

namespace vxmfuzz
{
juce::String documentOf (VexmoreAudioProcessor& processor)
{
    return processor.createStateXml (false)->toString();
}

namespace
{
/** The first line where two documents differ. */
juce::String firstDifferingLine (const juce::String& expected, const juce::String& actual)
{
    const auto a = juce::StringArray::fromLines (expected);
    const auto b = juce::StringArray::fromLines (actual);
    // Lines are cut to 300 characters to keep a report readable, so a difference further along a
    // line is found but not visible in the message.
    for (int i = 0; i < juce::jmax (a.size(), b.size()); ++i)
        if (a[i] != b[i])
            return "\n  expected: " + a[i].trim().substring (0, 300) + "\n  actual:   " + b[i].trim().substring (0, 300);

    return {};
}
} // namespace

Finding RoundTripRig::check (const void* data, size_t size)
{
    if (! writeBytes (input, data, size))
        return "the input file could not be written";

    // A refused input is no finding here; the rule speaks of accepted documents alone.
    if (! reader.loadPresetFile (input))
        return {};

    // As a host saves it: once the samples it names have loaded or failed.
    if (! vxmtest::settleSampleLoads())
        return "the samples of an accepted document never finished loading";
    // Taken after the loads settle, because a missing sample marks its row and the copies are
    // compared marks included.
    const auto loaded = documentOf (reader);

    // A document the reader accepts is one every save of it can hold.
    auto saved = folder.getChildFile ("saved.xml");
    // Removes the file an earlier input left, so the load below cannot succeed on an old document.
    saved.deleteFile();
    if (! reader.savePreset (saved, false))
        return "an accepted document could not be saved as a preset file: " + reader.getLastSaveProblem();

    juce::MemoryBlock state;
    reader.getStateInformation (state);

    // Being refused is told apart from loading to something else: these three steps need
    // acceptance, and the comparisons wait until the samples have settled.
    if (! fromFile.loadPresetFile (saved))
        return "the preset file the instrument saved is refused: " + fromFile.getLastLoadProblem();
    if (! fromState.restoreHostState (state.getData(), (int) state.getSize()))
        return "the host state the instrument saved is refused: " + fromState.getLastLoadProblem();
    if (! fromText.loadPresetText (reader.getStateAsText(), true))
        return "the preset text the instrument wrote is refused: " + fromText.getLastLoadProblem();

    // One wait covers the three loads above; comparing earlier could miss marks that the first
    // document already has.
    if (! vxmtest::settleSampleLoads())
        return "the samples of a saved document never finished loading";

    if (const auto again = documentOf (fromFile); again != loaded)
        return "the preset file the instrument saved loads to another document" + firstDifferingLine (loaded, again);

    if (const auto again = documentOf (fromState); again != loaded)
        return "the host state the instrument saved loads to another document" + firstDifferingLine (loaded, again);

    if (const auto again = documentOf (fromText); again != loaded)
        return "the preset text the instrument wrote loads to another document" + firstDifferingLine (loaded, again);

    return {};
}

namespace
{
RoundTripRig& getRoundTripRig()
{
    // Comes before the rig, whose members are four processors that need JUCE running.
    initialiseJuce();
    static auto* rig = new RoundTripRig();
    return *rig;
}
} // namespace

void startRoundTripRig() { getRoundTripRig(); }

void fuzzRoundTrip (const uint8_t* data, size_t size)
{
    report (getRoundTripRig().check (data, size));
    if (timeToRunMessages())
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
}

} // namespace vxmfuzz
