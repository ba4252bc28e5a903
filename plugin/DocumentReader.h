#pragma once

#include "qlw/utility/ValueTreeText.h"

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
       system and the editor; and the document's count: what the instrument
       would write of it again, within the same limits (DocumentBudget), from
       what the scan measured as it read.

    Every reason is a sentence for the musician. Message thread. */
class DocumentReader
{
public:
    /** The root element of every document of ours. */
    static const juce::Identifier documentType;

    /** The name a reason gives the document by the route it came. */
    static const juce::String presetSubject, hostStateSubject, undoStepSubject;

    /** Stands for the factory samples folder at the start of a stored
        sample path. */
    static const juce::String sampleFolderToken;

    /** Stands for the "samples" folder beside a preset file at the start of
        a stored sample path: an exported bundle names its samples so. A
        document that came as no file (a host state, preset text) keeps it as
        it is. */
    static const juce::String presetLocationToken;

    using Measure = qlw::ValueTreeText::Measure;

    /** What every save writes beside the lists, afresh: the header, one
        element per parameter (its id and value) and the root's names and
        flags. A document's count takes them at their longest, whatever it
        holds of them, so that neither a load that adds them nor the host's
        automation nor a renamed macro can take a saved document past the
        limits. */
    struct OwnSettings
    {
        /** `longestHeader`: the most bytes a save writes before the root. */
        OwnSettings (const juce::StringArray& parameterIds, int longestHeader);

        juce::StringArray parameterIds;
        Measure atTheirLongest;
    };

    /** The root's settings every save writes afresh: the four macro names,
        the preset's name and category, and two flags. */
    static const juce::StringArray rootSettings;

    /** A document's lists, read and checked once before anything is
        installed, and the document's count once they are. */
    struct Lists
    {
        juce::ValueTree samples, modulation, pitch, filter, effects, amplitude;
        Measure count;
    };

    /** Preset text as a string holds it (the init preset, an undo step).
        Why it is no document to load, or empty with the document in `parsed`
        and what its elements come to as written again in `written`. */
    static juce::String parseText (const juce::String& text, std::unique_ptr<juce::XmlElement>& parsed, Measure& written,
                                   const juce::String& subject = presetSubject);

    /** A preset file: only a regular file is read, opened without blocking,
        and no more of it than the size limit and one byte. */
    static juce::String parseFile (const juce::File& file, std::unique_ptr<juce::XmlElement>& parsed, Measure& written);

    /** A host state in JUCE's binary form (copyXmlToBinary), measured where
        the host keeps it before any copy or tree is made of it. */
    static juce::String parseHostState (const void* data, int sizeInBytes, std::unique_ptr<juce::XmlElement>& parsed,
                                        Measure& written);

    /** Reads a parsed document's lists into `lists`, taking them out of it:
        why they cannot be loaded, or an empty string. A list holds at most its
        kind's rows, so that neither loading it nor the undo history's
        snapshots nor the audio thread's routing can stall; sample paths that
        begin with `sampleFolderToken` have it replaced by `factorySamples`,
        and for a document read from `presetFile`, with `presetLocationToken`
        by the "samples" folder
        beside it (a path that would climb out of it keeps only its file
        name). What is left of the document is its parameters and the root's
        own settings.

        The document's count (in `lists`) is what its parse measured
        (`written`) with the lists as they will be held, a load mark on each
        sample row, the instrument's own settings at their longest, and every
        list it lacks as `kept` holds it (those lists stay as they are). A
        document whose count passes the limits is refused, so that what the
        instrument saves of it, it reads again. */
    static juce::String readLists (juce::XmlElement& document, const Measure& written, const OwnSettings& own,
                                   const Lists& kept, const juce::String& subject, const juce::File& factorySamples,
                                   Lists& lists, const juce::File& presetFile = {});

    /** True for an element that holds one of the document's lists. */
    static bool isListElement (const juce::XmlElement& element);
};
} // namespace vxm
