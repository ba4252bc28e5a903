/*
 * Feeds bytes to a fresh layout store twice, checks that both reads agree, then looks up the first
 * word of each line as every kind of entry and places a component by it. Most of the lookups'
 * results are dropped: the point is that they run without throwing or tripping a sanitizer.
 */
#include "tests/fuzz/LayoutChecks.h"
#include "tests/fuzz/FuzzTarget.h"

namespace vxmfuzz
{
namespace
{
/** File bytes as the layout loader sees them: loadFileAsString decodes
    byte-order marks and UTF-16, and reads bytes that are no UTF-8 as Windows-1252. */
juce::String textFromFileBytes (const void* data, size_t size)
{
    return juce::String::createStringFromData (data, (int) size);
}
} // namespace

juce::String checkLayout (const void* data, size_t size)
{
    try
    {
        qlw::LayoutHelper layout;
        const auto accepted = layout.read (data, size);
        const auto numKeys = layout.getNumKeys();

        // Two rules in one: a size up to and including maxFileBytes is accepted and one byte more
        // is not, and a load problem is given exactly when the read is refused.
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
            // The key ends at the first space, so "knob 10 20" gives "knob"; a line without a
            // space is taken whole, and a blank line tries the empty key.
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
        // Turns an exception into a finding with a reason, so it is reported like the others.
        return "the layout parser threw";
    }

    return {};
}

void fuzzLayout (const uint8_t* data, size_t size) { report (checkLayout (data, size)); }

} // namespace vxmfuzz
