#pragma once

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
    returned is made from it at its final size. */
struct ValueTreeText
{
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

    static juce::String toString (const Document& document, const juce::XmlElement::TextFormat& format = {});

    /** Appends the text to the stream. */
    static void write (const Document& document, juce::OutputStream& out, const juce::XmlElement::TextFormat& format = {});

    /** The document as AudioProcessor::copyXmlToBinary stores it for the
        host (a header, the text on one line and a terminating zero), and
        AudioProcessor::getXmlFromBinary reads it. */
    static void toBinaryState (const Document& document, juce::MemoryBlock& destination);

    /** True for an ASCII character the writer spells as an entity. */
    static bool spellsAsEntity (char c) noexcept;
};
} // namespace qlw
