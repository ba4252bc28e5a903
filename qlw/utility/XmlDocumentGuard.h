#pragma once

#include <juce_core/juce_core.h>

namespace qlw
{
/** Checks on document text from outside (host states, presets) made before
    JUCE's XML parser sees it. That parser recurses once per level of nesting,
    so a small file nested tens of thousands of levels deep overflows the
    stack; the depth is measured here without recursion. */
class XmlDocumentGuard
{
public:
    /** Deeper than any document of ours: the root, a list, its rows. */
    static constexpr int maxDepth = 16;

    /** True when no element in the text lies more than maxDepth levels deep
        and the text holds no declaration (a DOCTYPE, an ENTITY: anything
        opening with "<!" but a comment or a CDATA section). Comments, CDATA
        sections, processing instructions and quoted attribute values are
        skipped, so a '<' inside them does not count. */
    static bool isSafeToParse (const juce::String& text, int depthLimit = maxDepth);

    /** The text of a document in JUCE's binary host-state form (as
        copyXmlToBinary writes it), or an empty string for other data. */
    static juce::String textOfBinaryState (const void* data, int sizeInBytes);

    /** Removes, in the element and every element below it, each attribute
        that spells a number that is not finite ("nan", "inf", "1e999"), so
        the field reads as missing and takes its default. Attributes named in
        textAttributes hold free text and are left alone. Returns how many
        were removed. Iterative, like the depth check. */
    static int removeNonFiniteNumbers (juce::XmlElement& root, const juce::StringArray& textAttributes);

    /** True for text that spells a number that is not finite. */
    static bool isNonFiniteNumber (const juce::String& text);
};

} // namespace qlw
