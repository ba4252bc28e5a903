/*
 * Settles how large a document may be: which limits a scan applies, whether a finished count
 * passes them, and how a refusal reads to the musician. forScan fills a Limits record from the
 * header's constants and adds a callback for the number of children, which looks list tags up
 * through rowsOfList. check compares a count with the three limits on the whole document and
 * returns a Finding. describe turns a Finding into one sentence. The functions keep no state, so
 * they can be called in any order.
 */
#include "model/DocumentLimits.h"

#include "model/ListStateBase.h"
#include "model/ModulationState.h"
#include "plugin/VexmoreShared.h"
#include "qlw/utility/AudioProcessorBase.h"
#include "qlw/utility/ValueTreeText.h"

namespace vxm
{
static_assert (DocumentLimits::nameCharacters == qlw::Legacy::AudioProcessorBase::longestName,
               "a preset name the processor keeps is one its host state can carry back");

namespace
{
juce::String size (juce::int64 bytes)
{
    return bytes < 1024 ? juce::String (bytes) + " bytes" : juce::File::descriptionOfSizeInBytes (bytes);
}

/** "<amount><after>; at most <limit> can be loaded.", in bytes where
    rounding would make the two read alike. */
juce::String sizeOverLimit (juce::int64 amount, const juce::String& after, juce::int64 limit)
{
    // The two sizes are compared as the text they would be shown in. Against a limit of 4227072
    // bytes, an amount of 4227073 rounds to the same text, and the sentence would call a size too
    // large for itself; both are then given as plain byte counts.
    const auto exact = size (amount) == size (limit);
    return (exact ? juce::String (amount) + " bytes" : size (amount)) + after + "; at most "
           + (exact ? juce::String (limit) + " bytes" : size (limit)) + " can be loaded.";
}
} // namespace

int DocumentLimits::rowsOfList (const juce::String& tag)
{
    if (tag == IDs::Modulation.toString())
        return ModulationState::maxRows;

    for (auto* list : { &IDs::SampleList, &IDs::PitchList, &IDs::FilterList, &IDs::EffectList, &IDs::AmplitudeList })
        if (tag == list->toString())
            return ListStateBase::maxRows;

    // forScan and describe take a result of 0 or more for a list's limit, so the mark for "no
    // list" has to stay negative.
    return -1;
}

qlw::XmlDocumentGuard::Limits DocumentLimits::forScan()
{
    qlw::XmlDocumentGuard::Limits limits;
    limits.bytes = bytes;
    limits.valueBytes = valueBytes;
    limits.attributesPerElement = attributesPerElement;
    limits.entities = entities;
    limits.entityWork = entityWork;
    limits.writtenBytes = &qlw::ValueTreeText::bytesWritten;
    limits.children = [] (int depth, const juce::String& tag)
    {
        // A list's tag gets its own row limit at depth 2 alone. The same tag at another depth, or
        // an unknown tag at depth 2, falls back to the general limit of 1024.
        const auto rows = depth == 2 ? rowsOfList (tag) : -1;
        return rows >= 0 ? rows : children;
    };
    return limits;
}

juce::String DocumentLimits::describeLongPath (juce::int64 bytes, const juce::String& subject, bool asWritten)
{
    // The length is given in exact bytes: a path of 4096 bytes and the limit of 4095 would round
    // to the same text.
    return subject + (asWritten ? " would hold" : " holds") + " a sample path of " + juce::String (bytes) + " bytes; at most "
           + juce::String (pathBytes) + " can be loaded.";
}

qlw::XmlDocumentGuard::Finding DocumentLimits::check (const qlw::XmlDocumentGuard::Measure& count)
{
    using Finding = qlw::XmlDocumentGuard::Finding;
    // The first limit passed decides, in the order bytes, entities, entity work. A count equal to
    // its limit is still fine: 264192 entities are accepted, 264193 are refused.
    return count.bytes > (juce::int64) bytes ? Finding::over (Finding::tooManyBytes, count.bytes, (juce::int64) bytes)
           : count.entities > entities       ? Finding::over (Finding::tooManyEntities, count.entities, entities)
           : count.entityWork > entityWork   ? Finding::over (Finding::entityWork, count.entityWork, entityWork)
                                             : Finding();
}

juce::String DocumentLimits::describe (const qlw::XmlDocumentGuard::Finding& finding, const juce::String& subject)
{
    using Finding = qlw::XmlDocumentGuard::Finding;
    const auto atMost = [] (const juce::String& limit) { return "; at most " + limit + " can be loaded."; };

    // A document as the instrument would write it again is said to be what it
    // "would" hold "as the instrument saves it".
    const juce::String holds (finding.asWritten ? " would hold " : " holds ");
    const juce::String spells (finding.asWritten ? " would spell " : " spells ");
    const juce::String asSaved (finding.asWritten ? " as the instrument saves it" : "");

    switch (finding.kind)
    {
        case Finding::fine:
            return {};

        case Finding::tooManyBytes:
            return subject + holds + sizeOverLimit (finding.amount, " of text" + asSaved, finding.limit);

        case Finding::valueTooLong:
            // An empty name is worded as text between elements; otherwise the sentence names where
            // the long text stands.
            return subject + holds + "a text of "
                   + sizeOverLimit (finding.amount,
                                    (finding.name.isNotEmpty() ? " in " + finding.name : juce::String (" between its elements")) + asSaved,
                                    finding.limit);

        case Finding::tooManyAttributes:
            return subject + holds + "an element (" + finding.name + ") with " + juce::String (finding.amount) + " settings"
                   + asSaved + atMost (juce::String (finding.limit));

        case Finding::tooManyChildren:
            // The same test as in forScan's callback, so the wording follows the limit that was
            // applied: rows for a list, elements inside for anything else.
            if (finding.depth == 2 && rowsOfList (finding.name) >= 0)
                return subject + holds + juce::String (finding.amount)
                       + (finding.name == IDs::Modulation.toString() ? " modulation rows" : " rows in one list")
                       + asSaved + atMost (juce::String (finding.limit));

            return subject + holds + "an element (" + finding.name + ") with " + juce::String (finding.amount)
                   + " elements inside" + asSaved + atMost (juce::String (finding.limit));

        case Finding::tooManyEntities:
            return subject + spells + juce::String (finding.amount) + " characters as entities (such as &amp;)"
                   + asSaved + atMost (juce::String (finding.limit));

        case Finding::entityWork:
            return subject + spells + "long texts as entities (such as &amp;)" + asSaved + ", "
                   + sizeOverLimit (finding.amount, " of copying to read", finding.limit);

        case Finding::tooDeep:
            return subject + " is nested far deeper than any preset, and was not read.";

        case Finding::declaration:
            return subject + " holds a declaration (a DOCTYPE or an ENTITY), and was not read.";

        case Finding::strayAmpersand:
            return subject + " is damaged: it holds an & that begins no entity such as &amp;.";

        case Finding::malformedTag:
            return subject + " is damaged: one of its tags is not well-formed XML.";

        case Finding::instructionInside:
            return subject + " holds a processing instruction (<?...?>) inside its elements, and was not read.";
    }

    return {};
}
} // namespace vxm
