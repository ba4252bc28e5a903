#pragma once

// What the fuzz targets hold the loaders to. The unit tests replay the seed
// corpora and every stored finding through these same checks. Each load is
// the whole of the musician's: a preset file is read from a file, and every
// document that loads asks the sample cache for its samples.
//
//  - A host state or preset file that is no readable document of ours changes
//    nothing: the whole state, macro names and preset name included.
//  - An accepted host state is written back as bytes that load to themselves.
//  - A preset never moves the master gain.
//  - The layout store takes any text and places components by whatever it
//    read; the sanitizers find what it reads or converts wrongly.

#include "plugin/PluginProcessor.h"
#include "plugin/VexmoreShared.h"
#include "tests/common/SettledLoads.h"
#include "qlw/layout/LayoutHelper.h"
#include "qlw/utility/Utf8Text.h"
#include "qlw/utility/XmlDocumentGuard.h"

#include <cmath>

#include <fcntl.h>
#include <unistd.h>

namespace vxmfuzz
{
/** What a check found; empty while the property holds. */
using Finding = juce::String;

/** File bytes as the layout loader sees them: loadFileAsString decodes
    byte-order marks and UTF-16, and reads bytes that are no UTF-8 as Windows-1252. */
inline juce::String textFromFileBytes (const void* data, size_t size)
{
    return juce::String::createStringFromData (data, (int) size);
}

/** Replaces the file's bytes with these, in place: quicker than juce::File's
    writers, which go through a temporary for every input. */
inline bool writeBytes (const juce::File& file, const void* data, size_t size)
{
    const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;

    const auto written = size == 0 || ::write (fd, data, size) == (ssize_t) size;
    ::close (fd);
    return written;
}

/** A folder of this process's own for the files a check writes, in the
    temporary folder (below the home a fuzz run is given). */
inline juce::File scratchFolder (const char* name)
{
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile (juce::String (name) + "-" + juce::String ((int) ::getpid()));
    folder.createDirectory();
    return folder;
}

inline juce::MemoryBlock stateBytes (VexmoreAudioProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

/** The first line where two states differ, to say what a finding changed. */
inline juce::String firstDifference (const juce::MemoryBlock& expected, const juce::MemoryBlock& actual)
{
    const auto lines = [] (const juce::MemoryBlock& state)
    {
        auto document = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
        return juce::StringArray::fromLines (document != nullptr ? document->toString() : juce::String());
    };

    const auto a = lines (expected);
    const auto b = lines (actual);
    for (int i = 0; i < juce::jmax (a.size(), b.size()); ++i)
        if (a[i] != b[i])
            return "\n  expected: " + a[i].trim() + "\n  actual:   " + b[i].trim();

    return " (outside the document)";
}

/** Well-formed XML names an attribute once per element. */
inline bool namesEachAttributeOnce (const juce::XmlElement& element)
{
    juce::StringArray names;
    for (int i = 0; i < element.getNumAttributes(); ++i)
        names.add (element.getAttributeName (i));

    const auto count = names.size();
    names.removeDuplicates (false);
    if (names.size() != count)
        return false;

    for (auto* child : element.getChildIterator())
        if (! namesEachAttributeOnce (*child))
            return false;

    return true;
}

/** A host state this instrument reads: UTF-8 text of well-formed XML, our
    document, with a sample list. */
inline bool isReadableState (const void* data, size_t size)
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

/** A document with something in every list, named macros, a preset name and a
    master gain away from its default, so that a change anywhere shows. */
inline void buildExampleDocument (VexmoreAudioProcessor& processor)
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
    processor.getParameterState().getParameter ("gain")->setValueNotifyingHost (0.25f);
    processor.setMacroName (0, "Drive");
    processor.setMacroName (2, "Crunch & <Air>");
    processor.setPresetName ("Example");
}

/** One processor that every input is tried on. It starts each check from the
    example document, and goes back to it after an input that was loaded.
    Only the message thread changes the state, and no check runs the message
    loop, so the state a check starts from is the one the last one left. */
class ProcessorRig
{
public:
    ProcessorRig()
    {
        buildExampleDocument (processor);
        baseline = stateBytes (processor);
        current = baseline;
    }

    /** Lets posted messages run (sample load errors mark rows, for one). */
    void runMessageLoop (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
        current = stateBytes (processor);
    }

    Finding checkHostState (const void* data, size_t size)
    {
        const auto before = current;
        processor.setStateInformation (data, (int) size);
        const auto after = stateBytes (processor);

        if (! isReadableState (data, size))
        {
            current = after;
            return after == before ? Finding()
                                   : "a host state that is no document of ours changed the instrument" + firstDifference (before, after);
        }

        // What a host gets back must load to the very same state, once the
        // samples it names have loaded or failed and marked their rows.
        if (! vxmtest::settleSampleLoads())
            return "the samples of an accepted host state never finished loading";
        const auto settled = stateBytes (processor);
        processor.setStateInformation (settled.getData(), (int) settled.getSize());
        if (! vxmtest::settleSampleLoads())
            return "the samples of a saved host state never finished loading";
        const auto reloaded = stateBytes (processor);
        restore();

        if (reloaded != settled)
            return "an accepted host state does not load back to itself" + firstDifference (settled, reloaded);

        return {};
    }

    /** The bytes as a preset file, opened as the editor's "open preset" does. */
    Finding checkPresetFile (const void* data, size_t size)
    {
        if (! writeBytes (presetFile, data, size))
            return "the preset file could not be written";

        auto* gain = processor.getParameterState().getParameter ("gain");
        const auto gainBefore = gain->getValue();
        const auto before = current;

        if (! processor.loadPresetFile (presetFile))
        {
            current = stateBytes (processor);
            return current == before ? Finding() : "a refused preset changed the instrument" + firstDifference (before, current);
        }

        const auto gainAfter = gain->getValue();
        restore();

        if (std::abs (gainAfter - gainBefore) > 1.0e-6f)
            return "a preset moved the master gain from " + juce::String (gainBefore) + " to " + juce::String (gainAfter);

        return {};
    }

    VexmoreAudioProcessor& getProcessor() noexcept { return processor; }

private:
    void restore()
    {
        processor.setStateInformation (baseline.getData(), (int) baseline.getSize());
        current = stateBytes (processor);
    }

    VexmoreAudioProcessor processor;
    juce::MemoryBlock baseline, current;
    const juce::File presetFile { scratchFolder ("vexmore-document-fuzz").getChildFile ("preset.xml") };
};

/** Reads a layout file's bytes into a fresh store through the reader the
    editor's loader uses (its size check, then the parse), twice (the second
    read replaces every entry of the first), reads every key the text names as
    each kind of entry and places a component by it, as the editor does. */
inline Finding checkLayout (const void* data, size_t size)
{
    try
    {
        qlw::LayoutHelper layout;
        const auto accepted = layout.read (data, size);
        const auto numKeys = layout.getNumKeys();

        if (accepted != (size <= (size_t) qlw::LayoutHelper::maxFileBytes) || accepted == layout.getLoadProblem().isNotEmpty())
            return "the layout reader's size check and its account of it disagree";

        if (layout.read (data, size) != accepted || layout.getNumKeys() != numKeys)
            return "reading a layout again changed its number of keys";

        if (! accepted)
            return {};

        const auto text = textFromFileBytes (data, size);

        juce::Component editor, child;
        editor.setSize (1000, 700);
        editor.addChildComponent (child);

        for (const auto& line : juce::StringArray::fromLines (text))
        {
            const auto key = line.upToFirstOccurrenceOf (" ", false, false);
            (void) layout.getPosition (key, {});
            (void) layout.getRatio (key, {});
            (void) layout.getValue (key, 0.0f);
            (void) layout.getValue (key, 0.0);
            (void) layout.getString (key);
            (void) layout.getColour (key);
            (void) layout.getSwitch (key);

            layout.setBoundsScaled (child, key, 0.666);
            layout.setBoundsScaled (child, key, 2.0);
            layout.setBoundsRelative (child, key);
        }
    }
    catch (...)
    {
        return "the layout parser threw";
    }

    return {};
}

} // namespace vxmfuzz
