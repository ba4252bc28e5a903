/*
 * Holds one long-lived processor to its loading rules: a host state or preset file is loaded, and
 * the processor's saved bytes before and after are compared. The rig remembers those bytes in
 * current, which has to match the processor whenever a check starts, so each step that may change
 * the processor reads them again. A refused input must leave them equal; after an accepted one the
 * example document is loaded back. The fuzz entry points report the finding first and let posted
 * messages run afterwards, between checks.
 */
#include "tests/fuzz/FuzzChecks.h"
#include "tests/fuzz/FuzzTarget.h"

#include "plugin/VexmoreShared.h"
#include "qlw/utility/Utf8Text.h"
#include "qlw/utility/XmlDocumentGuard.h"
#include "tests/common/SettledLoads.h"

#include <cmath>

#include <fcntl.h>
#include <unistd.h>

namespace vxmfuzz
{
namespace
{
/** The first line where two states differ, to say what a finding changed. */
juce::String firstDifference (const juce::MemoryBlock& expected, const juce::MemoryBlock& actual)
{
    // Bytes that do not decode to a document become empty text, so a state that lost its document
    // differs from the first line on.
    const auto lines = [] (const juce::MemoryBlock& state)
    {
        auto document = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
        return juce::StringArray::fromLines (document != nullptr ? document->toString() : juce::String());
    };

    const auto a = lines (expected);
    const auto b = lines (actual);
    // Runs to the longer of the two: a StringArray gives an empty string past its end, so lines
    // missing from one side show up against a blank.
    for (int i = 0; i < juce::jmax (a.size(), b.size()); ++i)
        if (a[i] != b[i])
            return "\n  expected: " + a[i].trim() + "\n  actual:   " + b[i].trim();

    // The bytes differed but the text did not, so the change lies in something the decoded
    // document does not show.
    return " (outside the document)";
}

/** Well-formed XML names an attribute once per element. */
bool namesEachAttributeOnce (const juce::XmlElement& element)
{
    juce::StringArray names;
    for (int i = 0; i < element.getNumAttributes(); ++i)
        names.add (element.getAttributeName (i));

    const auto count = names.size();
    // Compares with case: "id", "Id", "id" shrinks from three names to two and fails, while "id",
    // "Id" passes.
    names.removeDuplicates (false);
    if (names.size() != count)
        return false;

    // Recurses as deep as the document nests, so isReadableState calls this only after its nesting
    // check has passed.
    for (auto* child : element.getChildIterator())
        if (! namesEachAttributeOnce (*child))
            return false;

    return true;
}
} // namespace

bool writeBytes (const juce::File& file, const void* data, size_t size)
{
    // Truncating matters: without it a short input written after a long one would keep the long
    // one's tail.
    const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;

    // An empty input skips the write, as the open has already emptied the file. A short write
    // counts as failure, since the check would otherwise judge bytes the fuzzer never sent.
    const auto written = size == 0 || ::write (fd, data, size) == (ssize_t) size;
    ::close (fd);
    return written;
}

juce::File scratchFolder (const char* name)
{
    // The process id in the name keeps parallel runs from overwriting each other's files; a folder
    // that already exists is used as it is.
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile (juce::String (name) + "-" + juce::String ((int) ::getpid()));
    folder.createDirectory();
    return folder;
}

juce::MemoryBlock stateBytes (VexmoreAudioProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

// This is the check's own verdict on the input, reached without asking the processor whether it
// accepted it. The tests go from cheap to costly, and each one makes the next possible: bounded
// text, valid UTF-8, bounded nesting, then the parse.
bool isReadableState (const void* data, size_t size)
{
    // The text as the processor reads it: its length from the header, a
    // length past the end or below zero cut to what the state holds, and its
    // bytes judged as the processor judges them. JUCE's own reading of a
    // state takes a length below zero as "up to a zero byte", past the end.
    size_t textBytes = 0;
    const auto* text = qlw::XmlDocumentGuard::textOfBinaryState (data, (int) size, textBytes);
    if (text == nullptr || ! qlw::Utf8Text::isWellFormed (text, textBytes))
        return false;

    // Nested deeper than any document of ours, it is refused before parsing;
    // parsing it here could overflow the stack, as it once did in the processor.
    const auto xml = juce::String::fromUTF8 (text, (int) textBytes);
    if (! qlw::XmlDocumentGuard::isSafeToParse (xml))
        return false;

    auto document = juce::parseXML (xml);
    return document != nullptr && document->hasTagName ("vexmore") && document->getChildByName ("SampleList") != nullptr
           && namesEachAttributeOnce (*document);
}

void buildExampleDocument (VexmoreAudioProcessor& processor)
{
    auto& controller = processor.getController();
    const auto factory = VexmoreAudioProcessor::getFactorySampleFolder();

    controller.getSampleListState().addFiles ({ factory.getChildFile ("Drums/kick.wav"),
                                                juce::File ("/home/musician/Samples/snare.wav"),
                                                juce::File ("/home/musician/Samples/loop 120.flac") });
    controller.getSampleListState().setPlayMode (1, 3);
    controller.getAmplitudeListState().addRow (0);
    controller.getPitchListState().addRow (0);
    controller.getFilterListState().addRow (0);
    controller.getEffectListState().addRow (0);
    controller.getModulationState().getState().appendChild (juce::ValueTree (vxm::IDs::Destination)
                                                                .setProperty (vxm::IDs::type, 1, nullptr)
                                                                .setProperty (vxm::IDs::dest_id, 4, nullptr),
                                                            nullptr);
    // The value is normalised, from 0 to 1. checkPresetFile watches this same parameter.
    processor.getParameterState().getParameter ("gain")->setValueNotifyingHost (0.25f);
    processor.setMacroName (0, "Drive");
    // The ampersand and angle brackets have to be escaped in XML, so the example also covers names
    // that cannot be written as they stand.
    processor.setMacroName (2, "Crunch & <Air>");
    processor.setPresetName ("Example");
}

//==============================================================================
ProcessorRig::ProcessorRig()
{
    buildExampleDocument (processor);
    // Taken after the example document is built, since restore loads these bytes to bring it back.
    baseline = stateBytes (processor);
    current = baseline;
}

void ProcessorRig::runMessageLoop (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    // Messages may have changed the state, for example by marking a row whose sample failed.
    // Without this the next refused input would be blamed for that change.
    current = stateBytes (processor);
}

Finding ProcessorRig::checkHostState (const void* data, size_t size)
{
    // The bytes kept from the last step stand for the state before the load, which saves writing
    // the processor out once more per input.
    const auto before = current;
    processor.setStateInformation (data, (int) size);
    const auto after = stateBytes (processor);

    if (! isReadableState (data, size))
    {
        // Follows the processor even when the state did change, so current stays true to it after
        // a finding.
        current = after;
        return after == before ? Finding()
                               : "a host state that is no document of ours changed the instrument" + firstDifference (before, after);
    }

    // What a host gets back must load to the very same state, once the
    // samples it names have loaded or failed and marked their rows.
    if (! vxmtest::settleSampleLoads())
        return "the samples of an accepted host state never finished loading";
    // The comparison starts from what the processor wrote, not from the input, which may be
    // spelled or ordered differently and still be accepted.
    const auto settled = stateBytes (processor);
    processor.setStateInformation (settled.getData(), (int) settled.getSize());
    if (! vxmtest::settleSampleLoads())
        return "the samples of a saved host state never finished loading";
    const auto reloaded = stateBytes (processor);
    // Done before the comparison, so a mismatch also leaves the rig on the example document.
    restore();

    if (reloaded != settled)
        return "an accepted host state does not load back to itself" + firstDifference (settled, reloaded);

    return {};
}

Finding ProcessorRig::checkPresetFile (const void* data, size_t size)
{
    if (! writeBytes (presetFile, data, size))
        return "the preset file could not be written";

    auto* gain = processor.getParameterState().getParameter ("gain");
    const auto gainBefore = gain->getValue();
    const auto before = current;

    // Here the loader's own answer decides which rule applies: refused means nothing changed,
    // accepted means the gain stayed put.
    if (! processor.loadPresetFile (presetFile))
    {
        current = stateBytes (processor);
        return current == before ? Finding() : "a refused preset changed the instrument" + firstDifference (before, current);
    }

    // Has to be read before restore, which loads the baseline with its own gain and would hide a
    // move.
    const auto gainAfter = gain->getValue();
    restore();

    // Leaves room for float rounding: 0.25 to 0.2500005 passes, 0.25 to 0.26 is a finding.
    if (std::abs (gainAfter - gainBefore) > 1.0e-6f)
        return "a preset moved the master gain from " + juce::String (gainBefore) + " to " + juce::String (gainAfter);

    return {};
}

void ProcessorRig::restore()
{
    processor.setStateInformation (baseline.getData(), (int) baseline.getSize());
    // Read back from the processor instead of copied from baseline, so the next check compares
    // with what the processor really writes now.
    current = stateBytes (processor);
}

//==============================================================================
namespace
{
ProcessorRig& getRig()
{
    // JUCE must be running before the rig's constructor builds a processor. The rig is made on the
    // first call and never deleted, so no processor is torn down while the process exits.
    initialiseJuce();
    static auto* rig = new ProcessorRig();
    return *rig;
}
} // namespace

void startProcessorRig() { getRig(); }

void fuzzHostState (const uint8_t* data, size_t size)
{
    report (getRig().checkHostState (data, size));
    if (timeToRunMessages())
        getRig().runMessageLoop (1);
}

void fuzzPresetFile (const uint8_t* data, size_t size)
{
    report (getRig().checkPresetFile (data, size));
    if (timeToRunMessages())
        getRig().runMessageLoop (1);
}

} // namespace vxmfuzz
