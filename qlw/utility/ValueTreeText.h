#pragma once

#include "qlw/utility/XmlDocumentGuard.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace qlw
{
/** Writes a value tree as the XML text ValueTree::createXml()->toString()
    would give, laid out the same (header, indentation, line wrapping), with
    one difference: a character outside ASCII is written as its UTF-8 bytes,
    not as an entity. "&#128512;" is nine bytes for a four-byte emoji, and
    the reader copies what it holds of a value for every entity in it: a
    document read back must cost no more than the one that was loaded.

    Code points that are no Unicode scalar value (a surrogate that came in as
    an entity) keep the entity, so the text stays well-formed UTF-8.

    No element tree is built on the way: the document is walked once, each
    value converted once, into a block that grows as it goes, and the string
    returned is made from it at its final size. What a write costs the reader
    (XmlDocumentGuard::Measure) is counted as it writes, never by reading the
    text again. */
struct ValueTreeText
{
    using Measure = XmlDocumentGuard::Measure;

    /** A root and, written after its own children as if they were its last
        ones, trees that belong elsewhere: a tree has one parent, and a
        document need not copy the lists it is made of to write them. */
    struct Document
    {
        juce::ValueTree root;
        juce::Array<juce::ValueTree> laterChildren;

        /** The same document as one element tree. */
        std::unique_ptr<juce::XmlElement> createXml() const;
    };

    /** With `written`, also what the text costs its reader: its bytes, and
        the entities written in its values. */
    static juce::String toString (const Document& document, const juce::XmlElement::TextFormat& format = {},
                                  Measure* written = nullptr);

    /** Appends the text to the stream. */
    static void write (const Document& document, juce::OutputStream& out, const juce::XmlElement::TextFormat& format = {});

    /** The document as AudioProcessor::copyXmlToBinary stores it for the
        host (a header, the text on one line and a terminating zero), and
        AudioProcessor::getXmlFromBinary reads it; with `written`, what its
        text costs the reader, as toString counts it. */
    static void toBinaryState (const Document& document, juce::MemoryBlock& destination, Measure* written = nullptr);

    /** An element and all below it as written on one line, without writing it. */
    static Measure measure (const juce::ValueTree& element);

    /** One property as written into its element: ' name="value"'. */
    static Measure measure (const juce::Identifier& name, const juce::var& value);

    /** The bytes a character of a value is written in: 1 for one written as
        it is, the UTF-8 length for one outside ASCII, the entity's length for
        one spelt as an entity, none for the zero that ends a value. */
    static int bytesWritten (juce::juce_wchar c) noexcept;
};
} // namespace qlw
