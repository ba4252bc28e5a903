#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace vxm
{
/** Reads a document from outside (a host state, a preset file, preset text,
    an undo step) into what the processor installs, or says why it cannot.
    Every route goes through the same steps, so the same bytes get the same
    verdict whichever way they came.

    What makes a document valid lives in three places, each read once:
     - how large it may be, in bytes, values, entities, settings and rows:
       model/DocumentLimits, with the sentences that quote them;
     - the scan of its bytes against those limits before JUCE's parser sees
       them, so that no text can hold the thread that reads it:
       qlw/utility/XmlDocumentGuard;
     - here: that a file is a regular one, read no further than the limit;
       that the text is UTF-8 (or UTF-16 behind its byte-order mark) and not
       cut short by a zero byte; that the parsed document is ours, names each
       attribute once and holds a sample list; and the lists made of it,
       their placeholders filled in and their texts short enough for the file
       system and the editor.

    Every reason is a sentence for the musician. Message thread. */
class DocumentReader
{
public:
    /** The root element of every document of ours. */
    static const juce::Identifier documentType;

    /** The name a reason gives the document by the route it came. */
    static const juce::String presetSubject, hostStateSubject, undoStepSubject;

    /** Stands for the factory samples folder in a stored sample path. */
    static const juce::String sampleFolderToken;

    /** Stands for the "samples" folder beside a preset file in a stored
        sample path: an exported bundle names its samples so. A document that
        came as no file (a host state, preset text) keeps it as it is. */
    static const juce::String presetLocationToken;

    /** A document's lists, read and checked once before anything is installed. */
    struct Lists
    {
        juce::ValueTree samples, modulation, pitch, filter, effects, amplitude;
    };

    /** Preset text as a string holds it (the init preset, an undo step).
        Why it is no document to load, or empty with the document in `parsed`. */
    static juce::String parseText (const juce::String& text, std::unique_ptr<juce::XmlElement>& parsed,
                                   const juce::String& subject = presetSubject);

    /** A preset file: only a regular file is read, opened without blocking,
        and no more of it than the size limit and one byte. */
    static juce::String parseFile (const juce::File& file, std::unique_ptr<juce::XmlElement>& parsed);

    /** A host state in JUCE's binary form (copyXmlToBinary), measured where
        the host keeps it before any copy or tree is made of it. */
    static juce::String parseHostState (const void* data, int sizeInBytes, std::unique_ptr<juce::XmlElement>& parsed);

    /** Reads a parsed document's lists into `lists`, taking them out of it:
        why they cannot be loaded, or an empty string. A list holds at most its
        kind's rows, so that neither loading it nor the undo history's
        snapshots nor the audio thread's routing can stall; sample paths have
        `sampleFolderToken` replaced by `factorySamples`, and for a document
        read from `presetFile`, `presetLocationToken` by the "samples" folder
        beside it (a path that would climb out of it keeps only its file
        name). What is left of the document is its parameters and the root's
        own settings. */
    static juce::String readLists (juce::XmlElement& document, const juce::String& subject,
                                   const juce::File& factorySamples, Lists& lists, const juce::File& presetFile = {});

    /** Why text the instrument is about to write as a preset file would be
        refused when read back from that file, as a sentence that calls the
        preset "it": the same count of its bytes and the same scan. Empty when
        it would be read. */
    static juce::String problemReadingBack (const juce::String& text);

    /** True for an element that holds one of the document's lists. */
    static bool isListElement (const juce::XmlElement& element);
};
} // namespace vxm
