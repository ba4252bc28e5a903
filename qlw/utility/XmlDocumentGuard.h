#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstddef>
#include <functional>

namespace qlw
{
/** Checks on document text from outside (host states, presets) made before
    JUCE's XML parser sees it. That parser recurses once per level of nesting,
    so a small file nested tens of thousands of levels deep overflows the
    stack; it builds every element before anyone can count them; and it
    appends a quoted value piece by piece, so a long value of multibyte text
    costs it time that grows with the square of its length. The scan here
    measures all of that in one pass, without recursion and without building
    anything, so that no text holds the thread that reads it. */
class XmlDocumentGuard
{
public:
    /** Deeper than any document of ours: the root, a list, its rows. */
    static constexpr int maxDepth = 16;

    /** What a scan allows. The defaults allow everything but depth. */
    struct Limits
    {
        int depth = maxDepth;
        size_t bytes = (size_t) -1;

        /** One quoted attribute value, one run of text between tags or one
            CDATA section, in bytes as the parser reads it: an entity counts
            as the character it spells ("&amp;" is one byte), so a text is
            measured alike however its writer spelt it. */
        size_t valueBytes = (size_t) -1;

        int attributesPerElement = std::numeric_limits<int>::max();

        /** Characters spelt as entities ("&amp;", "&#233;") in the whole text,
            with every ASCII character the writer spells as an entity where it
            is written as it is. JUCE's parser grows a value by one character
            per entity, copying what it holds so far each time; entityWork
            bounds the sum, over the values, of a value's entities times its
            length in bytes as read. Counted so, a text the writer writes
            again after reading it never counts more than it did. */
        juce::int64 entities = std::numeric_limits<juce::int64>::max();
        juce::int64 entityWork = std::numeric_limits<juce::int64>::max();

        /** The bytes the documents' writer spells a character of a value in:
            1 for one it writes as it is, the entity's length for one it spells
            as an entity. Without it, every character is taken as written as it
            is. */
        int (*writtenBytes) (juce::juce_wchar) = nullptr;

        /** The most child elements an element may hold, given its depth (the
            root is at 1) and its tag name; none means no limit. */
        std::function<int (int depth, const juce::String& tag)> children;
    };

    /** What a document's elements cost its reader once the documents' writer
        has written them again: on one line, without the header, comments or
        white space between elements, text between tags left out (a value tree
        keeps none), each value spelt as Limits::writtenBytes says. */
    struct Measure
    {
        juce::int64 bytes = 0, entities = 0, entityWork = 0;

        Measure& operator+= (const Measure& other) noexcept;
        Measure& operator-= (const Measure& other) noexcept;
        friend Measure operator+ (Measure a, const Measure& b) noexcept { return a += b; }
        friend Measure operator- (Measure a, const Measure& b) noexcept { return a -= b; }
        bool operator== (const Measure& other) const noexcept;
        bool operator!= (const Measure& other) const noexcept { return ! operator== (other); }
    };

    /** What a scan found wrong first, in figures a message can quote. */
    struct Finding
    {
        enum Kind
        {
            fine,
            tooManyBytes,     ///< amount: the text's bytes
            valueTooLong,     ///< amount: the value's bytes; name: its attribute, empty for text between tags
            tooManyAttributes, ///< amount: the element's attributes; name: its tag
            tooManyChildren,  ///< amount: the element's children; name: its tag; depth: its depth
            tooManyEntities,  ///< amount: the entities in the text
            entityWork,       ///< amount: the entities times their values' bytes
            tooDeep,
            declaration,
            strayAmpersand,   ///< an '&' that begins no entity the parser reads as one character
            malformedTag,     ///< a start tag that is not a name, names with quoted values, and its end
            instructionInside ///< a processing instruction inside the root element
        };

        Kind kind = fine;
        juce::int64 amount = 0, limit = 0;
        juce::String name;
        int depth = 0;

        /** The amount is of the document as its writer would write it again,
            not of the text as it came. */
        bool asWritten = false;

        bool isFine() const noexcept { return kind == fine; }

        /** A finding of `kind`: `amount` where at most `limit` is allowed. */
        static Finding over (Kind kind, juce::int64 amount, juce::int64 limit, const juce::String& name = {}, int depth = 0);
    };

    /** Scans UTF-8 text up to its end or its first zero byte, which is where
        JUCE's strings end. Comments, CDATA sections, processing instructions
        and quoted attribute values are skipped as the parser skips them, so a
        '<' inside them does not count. Any declaration (a DOCTYPE, an ENTITY:
        anything opening with "<!" but a comment or a CDATA section) is
        refused: our documents carry none, and JUCE's parser ends a DOCTYPE by
        its own count of brackets, which a hostile file can make differ from
        ours. So is an '&' in a value or a text that begins none of the five
        named entities nor a numeric one ended by ';': JUCE's parser reads the
        name of such an entity up to the next ';' anywhere in the text, past
        the end of the value and the tags after it. And so is a start tag that
        is anything but a name, attributes with quoted values and its end:
        the parser reads some such tags as other elements and text. A
        processing instruction is taken before the root element only: inside
        an element, one with text after it makes the parser go back to it
        over and over, for good.

        With `written`, also measures the elements as the documents' writer
        would write them again, in the same pass. A binary attribute
        ("base64:name", holding "<size>.<characters>"), of which
        ValueTree::fromXml makes a block of the size the text states however
        few characters follow, is measured as the writer spells that block
        out again, and refused (valueTooLong) where that would pass
        valueBytes or the size is none (a block larger than memory). */
    static Finding scan (const char* utf8, size_t numBytes, const Limits& limits, Measure* written = nullptr);
    static Finding scan (const juce::String& text, const Limits& limits);

    /** True when no element in the text lies more than depthLimit levels deep
        and the text holds no declaration. */
    static bool isSafeToParse (const juce::String& text, int depthLimit = maxDepth);

    /** Where the text of a document in JUCE's binary host-state form (as
        copyXmlToBinary writes it) starts, and its length in bytes, as
        getXmlFromBinary reads it, less the zero that ends it where the
        stored length counts that; a null pointer for other data. */
    static const char* textOfBinaryState (const void* data, int sizeInBytes, size_t& numBytes);

    /** The same text, copied into a string; an empty string for other data. */
    static juce::String textOfBinaryState (const void* data, int sizeInBytes);

    /** Removes, in the element and every element below it, each attribute
        that spells a number that is not finite ("nan", "inf", "1e999"), so
        the field reads as missing and takes its default. Attributes named in
        textAttributes hold free text and are left alone. Returns how many
        were removed. Iterative, like the scan. */
    static int removeNonFiniteNumbers (juce::XmlElement& root, const juce::StringArray& textAttributes);

    /** The length in bytes of the well-formed UTF-8 sequence of one Unicode
        scalar value at `utf8` (its lead byte at or above 0x80), reading at
        most `numBytes`; 0 when there is none (an overlong form, a surrogate,
        a code point above U+10FFFF, a stray or missing continuation byte). */
    static int wellFormedUtf8Length (const char* utf8, size_t numBytes) noexcept;

    /** True for text that spells a number that is not finite. */
    static bool isNonFiniteNumber (const juce::String& text);
};

} // namespace qlw
