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
// (The layout's, the content pack's, the sample files' and the skin pictures'
// are in their own headers beside this one.)
//
// The checks are compiled once, into a library of their own that the fuzz
// executables and the unit tests link (tests/fuzz/CMakeLists.txt).

#include "plugin/PluginProcessor.h"
#include "tests/fuzz/LayoutChecks.h"

namespace vxmfuzz
{
/** What a check found; empty while the property holds. */
using Finding = juce::String;

/** Replaces the file's bytes with these, in place: quicker than juce::File's
    writers, which go through a temporary for every input. */
bool writeBytes (const juce::File& file, const void* data, size_t size);

/** A folder of this process's own for the files a check writes, in the
    temporary folder (below the home a fuzz run is given). */
juce::File scratchFolder (const char* name);

juce::MemoryBlock stateBytes (VexmoreAudioProcessor& processor);

/** A host state this instrument reads: UTF-8 text of well-formed XML, our
    document, with a sample list. */
bool isReadableState (const void* data, size_t size);

/** A document with something in every list, named macros, a preset name and a
    master gain away from its default, so that a change anywhere shows. */
void buildExampleDocument (VexmoreAudioProcessor& processor);

/** One processor that every input is tried on. It starts each check from the
    example document, and goes back to it after an input that was loaded.
    Only the message thread changes the state, and no check runs the message
    loop, so the state a check starts from is the one the last one left. */
class ProcessorRig
{
public:
    ProcessorRig();

    /** Lets posted messages run (sample load errors mark rows, for one). */
    void runMessageLoop (int milliseconds);

    Finding checkHostState (const void* data, size_t size);

    /** The bytes as a preset file, opened as the editor's "open preset" does. */
    Finding checkPresetFile (const void* data, size_t size);

    VexmoreAudioProcessor& getProcessor() noexcept { return processor; }

private:
    void restore();

    VexmoreAudioProcessor processor;
    juce::MemoryBlock baseline, current;
    const juce::File presetFile { scratchFolder ("vexmore-document-fuzz").getChildFile ("preset.xml") };
};

} // namespace vxmfuzz
