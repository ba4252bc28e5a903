#pragma once

#include "qlw/utility/XmlDocumentGuard.h"

namespace vxm
{
/** How large a document (a preset, a host state, an undo step) may be before
    anything of it is built. Each bound lies far above what the instrument
    writes, and low enough that reading or refusing any text within them
    holds the message thread for a fraction of a second.

    The bytes, entities and entity work bound the text as it comes, and
    also the document as the instrument would write it again (its count,
    see DocumentBudget): a load or an edit that would take the count past
    them is refused, so whatever the instrument writes it reads back. */
struct DocumentLimits
{
    /** What loading a document can add to it beyond its own text, at most:
        a load mark on every sample row, and the parameters, names and
        header every save writes afresh, at their longest. The limits are
        this much above the ones an earlier version read by, so every
        document that loaded then loads now. */
    static constexpr size_t roomForWhatALoadAdds = 32 << 10;
    static constexpr juce::int64 entityRoomForWhatALoadAdds = 2048;
    static constexpr juce::int64 entityWorkRoomForWhatALoadAdds = juce::int64 (2) << 20;

    /** Every list at its row limit, the matrix full, comes to 1 MB with
        short sample paths; this leaves room for paths of some 3 kB each. */
    static constexpr size_t bytes = (size_t (4) << 20) + roomForWhatALoadAdds;

    /** One value as read, each entity counted as the character it spells:
        room for the longest path however its characters are written. */
    static constexpr size_t valueBytes = size_t (16) << 10;

    /** Characters spelt as entities, or that the instrument would spell so
        ("&", "<", ">", quotes, line breaks): a thousand samples under folder
        names in another script, written as entities by an earlier version,
        come to some 100,000 of them, and to far less work than this. */
    static constexpr juce::int64 entities = 256 * 1024 + entityRoomForWhatALoadAdds;
    static constexpr juce::int64 entityWork = (juce::int64 (256) << 20) + entityWorkRoomForWhatALoadAdds;

    /** A row holds a few dozen settings. */
    static constexpr int attributesPerElement = 256;

    /** The root holds the parameters and the lists, a list its rows (see the
        list states' own limits); nothing else holds near this many. */
    static constexpr int children = 1024;

    /** The longest path the file system takes (PATH_MAX less its end mark). */
    static constexpr int pathBytes = 4095;

    /** A macro, preset or category name: far longer than the editor shows or
        a file name can be. */
    static constexpr int nameCharacters = 255;

    /** The scan's limits for a document of ours. */
    static qlw::XmlDocumentGuard::Limits forScan();

    /** The row limit of the list with this tag, or -1 for no list. */
    static int rowsOfList (const juce::String& tag);

    /** Why a scan refused a document, as a sentence for the musician that
        says what was too large and by how much; `subject` names the
        document ("The preset", "The saved state", "The project"). */
    static juce::String describe (const qlw::XmlDocumentGuard::Finding& finding, const juce::String& subject);

    /** Why a sample path is longer than the file system takes, as a
        sentence: of a document read, or one an edit would make. */
    static juce::String describeLongPath (juce::int64 bytes, const juce::String& subject, bool asWritten);

    /** What of a measure passes the limits first; fine when none does. */
    static qlw::XmlDocumentGuard::Finding check (const qlw::XmlDocumentGuard::Measure& count);

    /** The bytes a sample row's load mark (load_error="1") is written in:
        every sample row is counted with one. */
    static constexpr juce::int64 loadMarkBytes = 15;
};
} // namespace vxm
