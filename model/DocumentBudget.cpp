/*
 * Makes edits to the document tree while keeping a running count of what its written text takes in
 * bytes, entities and entity work. An edit that may grow the text is measured first, then checked
 * against DocumentLimits and counted, and only then made; a refused one leaves tree and count
 * alone and reports its reason. Removals subtract what they free without a check. Each sample row
 * also has room reserved for a load mark, which every step that adds, marks or removes such a row
 * has to account for.
 */
#include "model/DocumentBudget.h"

#include "plugin/VexmoreShared.h"
#include "qlw/utility/ValueTreeText.h"

namespace vxm
{
const juce::String DocumentBudget::subject { "The project" };

namespace
{
using Finding = qlw::XmlDocumentGuard::Finding;
using Measure = DocumentBudget::Measure;

// Goes by the parent, so a row not yet in the list is not recognised; growthOfAdding tests the
// list instead.
bool isSampleRow (const juce::ValueTree& node)
{
    return node.getParent().hasType (IDs::SampleList);
}

/** What a list's element grows by when it first holds a row: "<List/>"
    becomes "<List></List>". */
juce::int64 shellGrowth (const juce::ValueTree& list)
{
    // For "<List/>" this is 4 + 2 = 6, the step from 7 characters to 13.
    return list.getNumChildren() == 0 ? (juce::int64) list.getType().toString().getNumBytesAsUTF8() + 2 : 0;
}

Measure ofExisting (const juce::Identifier& name, const juce::var* value)
{
    return value != nullptr ? qlw::ValueTreeText::measure (name, *value) : Measure();
}
} // namespace

// The part of the reserved bytes the row's mark does not use: all of it without a mark, and 0 once
// a mark is as large as the reserve.
juce::int64 DocumentBudget::loadMarkRoom (const juce::ValueTree& row)
{
    const auto* mark = row.getPropertyPointer (IDs::load_error);
    return juce::jmax ((juce::int64) 0, DocumentLimits::loadMarkBytes - ofExisting (IDs::load_error, mark).bytes);
}

Measure DocumentBudget::growthOfAdding (const juce::ValueTree& list, const juce::ValueTree& row)
{
    auto growth = qlw::ValueTreeText::measure (row);
    growth.bytes += shellGrowth (list);
    if (list.hasType (IDs::SampleList))
        growth.bytes += loadMarkRoom (row);
    return growth;
}

Measure DocumentBudget::ofProperty (const juce::Identifier& name, const juce::var& value)
{
    return qlw::ValueTreeText::measure (name, value);
}

Measure DocumentBudget::mostANumberAdds (const juce::Identifier& name)
{
    // The longest text a number is written in: 23 characters.
    return ofProperty (name, -1.234567890123457e-300);
}

bool DocumentBudget::refuse (const Finding& finding)
{
    return refuse (DocumentLimits::describe (finding, subject));
}

// The reason is stored before the callback runs. The result is false so that callers can refuse
// and return in one statement.
bool DocumentBudget::refuse (const juce::String& reason)
{
    lastRefusal = reason;
    if (onRefused != nullptr)
        onRefused (lastRefusal);
    return false;
}

bool DocumentBudget::allows (const Measure& most)
{
    // Only what grows is held to the limits: an edit that gives back is never refused.
    const auto after = count + most;
    // Each measure is judged alone: an edit that adds bytes but frees entities is checked on bytes
    // only, even if the entities are over their limit.
    const Measure grown { most.bytes > 0 ? after.bytes : 0, most.entities > 0 ? after.entities : 0,
                          most.entityWork > 0 ? after.entityWork : 0 };
    if (auto finding = DocumentLimits::check (grown); ! finding.isFine())
    {
        finding.asWritten = true;
        return refuse (finding);
    }

    return true;
}

bool DocumentBudget::take (const Measure& growth)
{
    if (! allows (growth))
        return false;

    count += growth;
    return true;
}

// An invalid node returns true with nothing written, since false means a refusal.
bool DocumentBudget::setProperty (juce::ValueTree node, const juce::Identifier& name, const juce::var& value,
                                  juce::UndoManager* undoManager)
{
    if (! node.isValid())
        return true;

    const auto* old = node.getPropertyPointer (name);
    const auto sampleRow = isSampleRow (node);

    // Replacing a value adds no attribute, so only a new name is counted. A sample row with five
    // settings and no mark counts as seven when a sixth is added.
    if (old == nullptr)
    {
        // A row of the sample list keeps a setting free for its load mark.
        const auto settings = node.getNumProperties() + 1 + (sampleRow && name != IDs::load_error && ! node.hasProperty (IDs::load_error) ? 1 : 0);
        if (settings > DocumentLimits::attributesPerElement)
        {
            auto finding = Finding::over (Finding::tooManyAttributes, settings, DocumentLimits::attributesPerElement, node.getType().toString());
            finding.asWritten = true;
            return refuse (finding);
        }
    }

    if (value.isString())
    {
        if (const auto bytes = (juce::int64) value.toString().getNumBytesAsUTF8(); bytes > (juce::int64) DocumentLimits::valueBytes)
        {
            auto finding = Finding::over (Finding::valueTooLong, bytes, (juce::int64) DocumentLimits::valueBytes, name.toString());
            finding.asWritten = true;
            return refuse (finding);
        }
    }

    auto growth = qlw::ValueTreeText::measure (name, value) - ofExisting (name, old);
    // Adds the reserve left after the change and takes off the reserve left before. Were the
    // reserve 200 bytes, a first mark of 60 would grow by 60 + 140 - 200 = 0, and one of 250 by
    // 50.
    if (sampleRow && name == IDs::load_error)
        growth.bytes += juce::jmax ((juce::int64) 0, DocumentLimits::loadMarkBytes - qlw::ValueTreeText::measure (name, value).bytes)
                        - loadMarkRoom (node);

    if (! take (growth))
        return false;

    node.setProperty (name, value, undoManager);
    return true;
}

void DocumentBudget::removeProperty (juce::ValueTree node, const juce::Identifier& name, juce::UndoManager* undoManager)
{
    const auto* old = node.getPropertyPointer (name);
    if (old == nullptr)
        return;

    auto freed = ofExisting (name, old);
    // The mark's bytes go back to the reserve, so only what exceeded it is freed.
    if (isSampleRow (node) && name == IDs::load_error)
        freed.bytes -= DocumentLimits::loadMarkBytes - loadMarkRoom (node);

    count -= freed;
    node.removeProperty (name, undoManager);
}

bool DocumentBudget::addChild (juce::ValueTree parent, const juce::ValueTree& child, int index, juce::UndoManager* undoManager)
{
    if (! take (growthOfAdding (parent, child)))
        return false;

    parent.addChild (child, index, undoManager);
    return true;
}

void DocumentBudget::removeChild (juce::ValueTree parent, int index, juce::UndoManager* undoManager)
{
    const auto child = parent.getChild (index);
    if (! child.isValid())
        return;

    auto freed = qlw::ValueTreeText::measure (child);
    if (parent.hasType (IDs::SampleList))
        freed.bytes += loadMarkRoom (child);
    // The reverse of shellGrowth: without its last child the element is written in its short form
    // again.
    if (parent.getNumChildren() == 1)
        freed.bytes += (juce::int64) parent.getType().toString().getNumBytesAsUTF8() + 2;

    count -= freed;
    parent.removeChild (index, undoManager);
}
} // namespace vxm
