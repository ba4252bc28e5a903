#include "model/DocumentLimits.h"

#include "model/ListStateBase.h"
#include "model/ModulationState.h"
#include "plugin/VexmoreShared.h"

namespace vxm
{
namespace
{
juce::String size (juce::int64 bytes)
{
    return bytes < 1024 ? juce::String (bytes) + " bytes" : juce::File::descriptionOfSizeInBytes (bytes);
}
} // namespace

int DocumentLimits::rowsOfList (const juce::String& tag)
{
    if (tag == IDs::Modulation.toString())
        return ModulationState::maxRows;

    for (auto* list : { &IDs::SampleList, &IDs::PitchList, &IDs::FilterList, &IDs::EffectList, &IDs::AmplitudeList })
        if (tag == list->toString())
            return ListStateBase::maxRows;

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
    limits.children = [] (int depth, const juce::String& tag)
    {
        if (depth <= 1)
            return rootChildren;

        if (const auto rows = rowsOfList (tag); depth == 2 && rows >= 0)
            return rows;

        return depth == 2 ? rootChildren : rowChildren;
    };
    return limits;
}

juce::String DocumentLimits::describe (const qlw::XmlDocumentGuard::Finding& finding, const juce::String& subject)
{
    using Finding = qlw::XmlDocumentGuard::Finding;
    const auto atMost = [] (const juce::String& limit) { return "; at most " + limit + " can be loaded."; };

    switch (finding.kind)
    {
        case Finding::fine:
            return {};

        case Finding::tooManyBytes:
            return subject + " holds " + size (finding.amount) + " of text" + atMost (size (finding.limit));

        case Finding::valueTooLong:
            return subject + " holds a text of " + size (finding.amount)
                   + (finding.name.isNotEmpty() ? " in " + finding.name : juce::String (" between its elements"))
                   + atMost (size (finding.limit));

        case Finding::tooManyAttributes:
            return subject + " holds an element (" + finding.name + ") with " + juce::String (finding.amount) + " settings"
                   + atMost (juce::String (finding.limit));

        case Finding::tooManyChildren:
            if (finding.depth == 2 && rowsOfList (finding.name) >= 0)
                return subject + " holds " + juce::String (finding.amount)
                       + (finding.name == IDs::Modulation.toString() ? " modulation rows" : " rows in one list")
                       + atMost (juce::String (finding.limit));

            return subject + " holds an element (" + finding.name + ") with " + juce::String (finding.amount)
                   + " elements inside" + atMost (juce::String (finding.limit));

        case Finding::tooManyEntities:
            return subject + " spells " + juce::String (finding.amount) + " characters as entities (such as &amp;)"
                   + atMost (juce::String (finding.limit));

        case Finding::entityWork:
            return subject + " spells long texts as entities (such as &amp;), " + size (finding.amount)
                   + " of copying to read" + atMost (size (finding.limit));

        case Finding::tooDeep:
            return subject + " is nested far deeper than any preset, and was not read.";

        case Finding::declaration:
            return subject + " holds a declaration (a DOCTYPE or an ENTITY), and was not read.";
    }

    return {};
}
} // namespace vxm
