#pragma once

#include "model/DocumentLimits.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

namespace vxm
{
/** The document's count: what it holds as the instrument writes it, on one
    line, with a load mark on every sample row and the parameters, names and
    header every save writes afresh taken at their longest (DocumentLimits).
    A load sets it from what the reader counted; every edit of the lists goes
    through here and is counted, and one that would take the count past the
    limits is refused before it changes anything, with its reason. So every
    document the instrument writes, by any route, it reads back.

    Counted as the lists hold their rows (a sample path in full, which a
    save may write shorter), so an edit is counted as it changes the tree.
    Message thread. */
class DocumentBudget
{
public:
    using Measure = qlw::XmlDocumentGuard::Measure;

    /** The count of a document just installed or made. */
    void reset (const Measure& newCount) noexcept { count = newCount; }
    const Measure& getCount() const noexcept { return count; }

    /** For an edit of several writes, before the first: true when the
        document may grow by `most`; false, with the reason told, when it
        may not. Counts nothing. */
    bool allows (const Measure& most);

    /** The edits of the lists' trees, through the undo manager, each
        counted. A write that would take the count past the limits is not
        made, and says why; a row's load mark is counted as the row's own. */
    bool setProperty (juce::ValueTree node, const juce::Identifier& name, const juce::var& value, juce::UndoManager* undoManager);
    void removeProperty (juce::ValueTree node, const juce::Identifier& name, juce::UndoManager* undoManager);
    bool addChild (juce::ValueTree parent, const juce::ValueTree& child, int index, juce::UndoManager* undoManager);
    void removeChild (juce::ValueTree parent, int index, juce::UndoManager* undoManager);

    /** What a row added to `list` adds to the count: its elements and, in
        the sample list, its load mark. */
    static Measure growthOfAdding (const juce::ValueTree& list, const juce::ValueTree& row);

    /** What one property adds to a node that has none of that name. */
    static Measure ofProperty (const juce::Identifier& name, const juce::var& value);

    /** What one property that an edit writes as a number adds at most. */
    static Measure mostANumberAdds (const juce::Identifier& name);

    /** What a sample row's load mark adds to the row as it is: a mark's
        bytes less the row's own mark (DocumentLimits::loadMarkBytes). */
    static juce::int64 loadMarkRoom (const juce::ValueTree& row);

    /** Refuses an edit for a reason of its own: false, the reason told. */
    bool refuse (const juce::String& reason);

    /** The sentence of the last refused edit, for the musician. */
    const juce::String& getLastRefusal() const noexcept { return lastRefusal; }

    /** Told each refused edit's sentence (the editor shows it). */
    std::function<void (const juce::String&)> onRefused;

    /** What a refused edit calls the document. */
    static const juce::String subject;

private:
    bool refuse (const qlw::XmlDocumentGuard::Finding& finding);
    bool take (const Measure& growth);

    Measure count;
    juce::String lastRefusal;
};
} // namespace vxm
